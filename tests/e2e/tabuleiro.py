"""The board's table as the build wrote it: build/tabuleiro.json, made from
src/Tabuleiro.h by tools/manifesto.cpp. Window size and title, pads (colour,
name, picture, places, hit rectangle, sound, gain, tone), buttons, paces and
data paths come from there, so no script types them again.

The file is named by CROMAVEL_TABULEIRO (ctest and the Makefile set it),
else looked for in build/ of this source tree."""

import json
import os

AQUI = os.path.dirname(os.path.abspath(__file__))
CAMINHO = os.environ.get("CROMAVEL_TABULEIRO") or os.path.join(
    AQUI, "..", "..", "build", "tabuleiro.json")

try:
    with open(CAMINHO) as f:
        TABULEIRO = json.load(f)
except FileNotFoundError:
    raise SystemExit("no board table at %s: build first (make build), or name it in "
                     "CROMAVEL_TABULEIRO" % CAMINHO)

LARGURA = TABULEIRO["janela"]["largura"]
ALTURA = TABULEIRO["janela"]["altura"]
TITULO = TABULEIRO["janela"]["titulo"]
PADS = TABULEIRO["pads"]  # indexed by colour number
BOTOES = TABULEIRO["botoes"]
DIFICULDADES = TABULEIRO["dificuldades"]
ARQUIVOS = TABULEIRO["arquivos"]
