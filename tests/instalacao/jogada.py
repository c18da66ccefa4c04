"""What a player does with the installed game, as steps the end-to-end
tests share (test_jogador.py, and tests/debian/test_instalado.py against
the package installed by apt): each takes the test case, for its
assertions, and the running rig."""

import rig
import telas
from tabuleiro import ARQUIVOS

from instalacao import estado

AUSENTES = "arquivos de dados ausentes"  # the game's missing-data warning


def abre(tc, r, menu):
    """The menu shows every installed picture, and nothing was missing."""
    r.wait_for(menu, 30, "the menu")
    tc.assertNotIn(AUSENTES, r.stderr())


def sai(tc, r):
    r.click(*telas.inside(telas.SAIR))
    tc.assertEqual(r.wait_exit(30), 0, "the game's status through the launcher")


def ouve_a_musica(tc, r):
    """The menu music, from its first sample (as in the menu journey)."""
    musica = rig.read_wav(r.path(ARQUIVOS["musica"]))
    ate = r.audio_mark() + rig.RATE
    r.wait_audio(ate + 2 * rig.RATE)
    _, corr = rig.locate(r.audio(), musica, 0, ate + rig.RATE)
    tc.assertGreater(corr, 0.99, "the menu music is not heard (correlation %.4f)" % corr)


def marca_um_ponto(tc, r, recorde):
    """Starts an easy game, presses the first colour shown, and waits for
    `recorde` (the record file's path) to hold 1; then back to the menu."""
    # What the board is compared with is made first: the countdown and
    # the playback do not wait for the rig.
    luzes, tabuleiro = telas.Lights(r), telas.tabuleiro(r)
    r.click(*telas.inside(telas.NOVO_JOGO))
    r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
    r.click(*telas.inside(telas.FACIL))
    r.wait_for(tabuleiro, 60, "the board")
    vistos = telas.watch(r, luzes, lambda v: len(telas.flashes(v)) == 1 and not v[-1], 60,
                         "the first round's playback")
    cor = next(iter(telas.flashes(vistos)[0]))
    r.click(*telas.PADS[cor].centre)

    def le():
        conteudo = estado(recorde)
        return conteudo and conteudo[0]
    r.wait_until(lambda: le() == b"1", 10, "%s to hold 1 after one point" % recorde, seen=le)
    r.click(*telas.inside(telas.VOLTAR))


def uma_partida(tc, r, recorde, musica=True):
    """From the start to the exit: the menu (and its music, unless
    `musica` is false), one point stored in `recorde`, the menu again, and
    "Sair"."""
    menu = telas.menu(r)
    abre(tc, r, menu)
    if musica:
        ouve_a_musica(tc, r)
    marca_um_ponto(tc, r, recorde)
    r.wait_for(menu, 30, "the menu after the game")
    sai(tc, r)
