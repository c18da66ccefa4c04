"""Damaged data files, as a failing disk or an interrupted copy or upgrade
leaves them. Each picture cut to half its length in turn, and one replaced
by garbage: the file is named once, every screen on the way shows without
it (a missing background leaves black, never the screen before), and after
the rules, a game, Voltar and Sair the game ends at once. A damaged catalog of the
player's language: named once, the game plays in Portuguese."""

import unittest

import rig
import telas
from tabuleiro import ARQUIVOS, TABULEIRO

# Every picture the game loads, from the board's table.
FIGURAS = sorted(f for f in TABULEIRO["todos_os_arquivos"] if f.startswith("images/"))
# Sair has no work left to do; a hang is what this guards against, so the
# deadline only has to be far below forever on a busy machine.
PRAZO_SAIR = 10

CATALOGO = "locale/en/LC_MESSAGES/cromavel.mo"


def dano(nome):
    return "cromavel: aviso: arquivo de dados ilegível: " + nome


class Danificados(unittest.TestCase):

    def um_jogo_e_sair(self, r, name):
        """The menu, the rules, a game to its first round, Voltar, the menu,
        Sair: every picture the game has is loaded on the way."""
        # Made first: the countdown does not wait for the rig.
        menu, dificuldade, tabuleiro = telas.menu(r), telas.dificuldade(r), telas.tabuleiro(r)
        r.wait_for(menu, 30, "the menu (%s)" % name)
        r.click(*telas.inside(telas.REGRAS))
        r.wait_for(telas.regras(r), 30, "the rules (%s)" % name)
        r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, 30, "the menu after the rules (%s)" % name)
        r.click(*telas.inside(telas.NOVO_JOGO))
        r.wait_for(dificuldade, 30, "the difficulty choice (%s)" % name)
        r.click(*telas.inside(telas.FACIL))
        # Its digits are text: they show whatever picture is damaged. The
        # game hears Voltar from the countdown's end on.
        telas.watch_countdown(r, tabuleiro)
        r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, 60, "the menu after the game (%s)" % name)
        r.click(*telas.inside(telas.SAIR))
        status = r.wait_exit(PRAZO_SAIR)
        self.assertEqual(status, 0, "Sair (%s): status %s, stderr:\n%s" % (name, status, r.stderr()))

    def test_each_picture_damaged(self):
        cases = [("%s cut to half" % f, dict(truncate=[f]), f) for f in FIGURAS]
        cases.append(("garbage", dict(garble=[ARQUIVOS["fundo_tabuleiro"]]),
                      ARQUIVOS["fundo_tabuleiro"]))
        for name, options, nome in cases:
            with self.subTest(name), rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0",
                                             sound=False, **options) as r:
                self.um_jogo_e_sair(r, name)
                linhas = [l for l in r.stderr().splitlines() if l == dano(nome)]
                self.assertEqual(len(linhas), 1, "one line naming %s; stderr:\n%s"
                                 % (nome, r.stderr()))
                self.assertNotIn("JPEG", r.stderr(), "the JPEG library's own lines")

    def test_damaged_catalog(self):
        with open(rig.ARGS.dados + "/" + CATALOGO, "rb") as f:
            inteiro = f.read()
        # The header kept, every text's offset beyond the end: gettext would
        # follow them.
        dados = bytearray(inteiro)
        n = int.from_bytes(dados[8:12], "little")
        traducoes = int.from_bytes(dados[16:20], "little")
        for i in range(n):
            onde = traducoes + 8 * i + 4
            dados[onde:onde + 4] = (0x7fff0000).to_bytes(4, "little")
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", sound=False,
                     env={"LANGUAGE": "en", "LC_ALL": "en_US.UTF-8"},
                     remove=["locale/en"], write={CATALOGO: bytes(dados)}) as r:
            self.um_jogo_e_sair(r, "damaged catalog")
            linhas = [l for l in r.stderr().splitlines() if "cromavel.mo" in l]
            self.assertEqual(len(linhas), 1, r.stderr())
            self.assertIn("aviso: catálogo danificado, o jogo segue em português: ", linhas[0])
            self.assertTrue(linhas[0].endswith("/" + CATALOGO), linhas[0])


if __name__ == "__main__":
    rig.main()
