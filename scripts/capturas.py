"""Takes the README's pictures from the real game (make screenshots): the
menu, the rules, and the board with a pad lit and the score panel in play.
The game runs under the end-to-end rig's own X server (tests/e2e/rig/),
driven like a player would; each picture is saved as a palette PNG, small
enough to keep in git.

    python3 scripts/capturas.py --jogo build/run/cromavel --dados build/run --saida docs

With --idioma LANGUAGE the game speaks that language (LANGUAGE=... under
C.UTF-8), and the difficulty choice and the game-over banner are taken too,
to look at every picture with text in it (make screenshots IDIOMA=...).
"""

import argparse
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))

import rig  # noqa: E402
import telas  # noqa: E402

RECORDE = "12"  # the record the board shows beside the score
RODADAS = 2  # rounds played before the picture of the third one's playback


def salva(shot, pasta, nome):
    """The screenshot as a 256-colour PNG with no time stamps in it. The
    backdrops' fine grain would triple the file: a light denoise takes it
    out first, and no dithering puts it back."""
    caminho = os.path.join(pasta, nome)
    subprocess.run([rig.CONVERT, "ppm:-", "-strip", "-define", "png:exclude-chunks=date,time",
                    "-enhance", "+dither", "-colors", "256", "PNG8:" + caminho],
                   input=shot.to_ppm(), check=True)
    print("%s: %d KB" % (caminho, os.path.getsize(caminho) // 1024))


def rodada(r, luzes, n):
    """Watches round `n`'s playback, then presses its colours back."""
    vistos = telas.watch(r, luzes, lambda v: len(telas.flashes(v)) == n and not v[-1], 60,
                         "round %d's playback" % n)
    for cores in telas.flashes(vistos):
        cor = next(iter(cores))
        r.click(*telas.PADS[cor].centre)
        telas.watch(r, luzes, lambda v: telas.flashes(v) and not v[-1], 20, "the pressed pad")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jogo", required=True, help="the game binary")
    parser.add_argument("--dados", required=True, help="the game dir with images/, sounds/, fonts/")
    parser.add_argument("--saida", required=True, help="where the PNG files go")
    parser.add_argument("--idioma", default="", help="the language the game speaks")
    args = parser.parse_args()
    os.makedirs(args.saida, exist_ok=True)
    idioma = args.idioma
    env = {"LANGUAGE": idioma} if idioma else None

    with rig.Rig(os.path.abspath(args.jogo), args.dados, record=RECORDE, sound=False,
                 env=env) as r:
        menu = telas.menu(r, idioma)
        salva(r.wait_for(menu, 30, "the menu"), args.saida, "menu.png")
        r.click(*telas.inside(telas.REGRAS))
        salva(r.wait_for(telas.regras(r, idioma), 30, "the rules"), args.saida, "regras.png")
        r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, 30, "the menu")

        r.click(*telas.inside(telas.NOVO_JOGO))
        shot = r.wait_for(telas.dificuldade(r, idioma), 30, "the difficulty choice")
        if idioma:
            salva(shot, args.saida, "dificuldade.png")
        r.click(*telas.inside(telas.FACIL))
        luzes = telas.Lights(r)
        r.wait_for(telas.tabuleiro(r, idioma), 60, "the board")
        for n in range(1, RODADAS + 1):
            rodada(r, luzes, n)
        # The next playback's first light, once the pad is fully lit.
        r.wait_for(lambda shot: luzes.lit(shot), 30, "a lit pad")
        shot = r.wait_for(lambda shot: luzes.lit(shot), 5, "a lit pad")
        salva(shot, args.saida, "tabuleiro.png")
        if idioma:
            # The lit pad is the sequence's first colour: a click on another,
            # taken once the playback is over, ends the game.
            errada = next(c for c in telas.PADS if c not in luzes.lit(shot))
            r.click(*telas.PADS[errada].centre)
            salva(r.wait_for(telas.gameover(r, idioma), 30, "the game-over banner"), args.saida,
                  "fimdejogo.png")
        else:
            r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, 60, "the menu")
        r.click(*telas.inside(telas.SAIR))
        r.wait_exit(30)


if __name__ == "__main__":
    main()
