"""End-to-end rig: the real game in its own X server and sound server,
driven with real X input and read back through screenshots and the
recorded sound. Python 3 standard library only.

    espera.py      waiting with a deadline that says what it waited for
    imagens.py     pictures: screenshots, references, patch differences
    som.py         the recording and what the tests measure in it
    processos.py   starting and ending process groups, their logs
    servidores.py  the run's Xvfb and PulseAudio (with parec recording); or
                   PipeWire, and weston with Xwayland, as desktops run them
    janela.py      windows, X input, screenshots, a window laid over the game's
    execucao.py    the Rig: one run, from set-up to teardown
"""

import argparse
import sys
import unittest

import tabuleiro

from .espera import RigError, say, wait_until
from .execucao import Rig
from .imagens import CONVERT, Image, composite, decode
from .som import (JOIN, RATE, Heard, Sound, correlation, locate, loud_parts, read_wav, rms, sounds,
                  strength, tone_strength)

# What the tests take from the rig: its own names and those of its modules.
__all__ = [
    "ARGS", "HEIGHT", "TITLE", "WIDTH", "main",
    "RigError", "say", "wait_until",
    "Rig",
    "CONVERT", "Image", "composite", "decode",
    "Heard", "JOIN", "RATE", "Sound", "correlation", "locate", "loud_parts", "read_wav", "rms",
    "sounds", "strength", "tone_strength",
]

WIDTH, HEIGHT, TITLE = tabuleiro.LARGURA, tabuleiro.ALTURA, tabuleiro.TITULO

ARGS = None


def main(extra=()):
    """Runs the calling module's unittest cases. Takes --jogo (the game
    binary) and --dados (the built game dir), plus named `extra` options."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--jogo", required=True, help="the game binary")
    parser.add_argument("--dados", required=True, help="the game dir with images/, sounds/, fonts/")
    for name in extra:
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
