"""The game in the player's language, end to end: under an English and a
German locale the menu, the rules, the difficulty choice and the board show
that language's pictures, the board's labels are written in it and a
warning comes in it; under the C locale everything stays Portuguese, even
with LANGUAGE set (gettext ignores it there). Each run also shows the
screens do not match the other language's pictures, so the comparison can
tell the two apart. The locales are made by scripts/dependencias.sh."""

import locale
import unittest

import rig
import telas

CASOS = [
    # name, the game's environment over the rig's (None removes a variable),
    # the language it must show ("": the game's own), and one it must not
    ("English desktop", {"LANG": "en_US.UTF-8", "LC_ALL": None}, "en", ""),
    ("German desktop", {"LANG": "de_DE.UTF-8", "LC_ALL": None}, "de", ""),
    ("C locale", {"LC_ALL": "C", "LANGUAGE": "de"}, "", "de"),
]
# The line the game writes when it has no record folder, in the game's own
# words; the test looks for its translation.
SEM_PASTA = "aviso: o recorde não será guardado: %s"
MOTIVO = "a pasta %s/ não existe"


def instalado(nome):
    try:
        locale.setlocale(locale.LC_MESSAGES, nome)
        return True
    except locale.Error:
        return False
    finally:
        locale.setlocale(locale.LC_MESSAGES, "C")


class Idiomas(unittest.TestCase):

    def tela(self, r, fazer, esperada, outra, o_que):
        """Waits for `esperada`; then the same shot must not pass for `outra`."""
        shot = r.wait_for(fazer(r, esperada), 30, o_que)
        errada = fazer(r, outra)
        self.assertFalse(errada(shot), "%s also passes for %s" % (o_que, errada.name))
        return shot

    def rotulos(self, r, shot, idioma, outro):
        """The board's labels are written in `idioma`: each as wide as its
        text in that language, and the record's not as wide as in `outro`."""
        placar = telas.TABULEIRO["placar"]
        for onde, texto in ((placar["rotulo_recorde"], "RECORDE:"),
                            (placar["rotulo_pontos"], "PONTOS:")):
            esperado = telas.traducao(r, idioma, texto)
            modelo = telas.escrito(r, esperado)
            largura = telas.largura_da_tinta(modelo, (0, 0, modelo.width, modelo.height))
            visto = telas.rotulo(shot, onde)
            self.assertLessEqual(abs(visto - largura), 2, "the label '%s' is %d px wide, the board "
                                 "shows one %d px wide" % (esperado, largura, visto))
            if texto == "RECORDE:":
                alheio = telas.escrito(r, telas.traducao(r, outro, texto))
                outra = telas.largura_da_tinta(alheio, (0, 0, alheio.width, alheio.height))
                self.assertGreater(abs(outra - largura), 4, "the record's label is as wide in "
                                   "both languages: the check cannot tell them apart")

    def test_each_language(self):
        for nome, ambiente, idioma, outro in CASOS:
            with self.subTest(nome):
                locale_do_jogo = ambiente.get("LC_ALL") or ambiente.get("LANG")
                self.assertTrue(instalado(locale_do_jogo), "the locale %s is not installed: run "
                                "scripts/dependencias.sh teste as root" % locale_do_jogo)
                with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, env=ambiente, sound=False,
                             remove=["recordes"]) as r:
                    menu = telas.menu(r, idioma)
                    self.tela(r, telas.menu, idioma, outro, "the menu")
                    aviso = (telas.traducao(r, idioma, SEM_PASTA)
                             % (telas.traducao(r, idioma, MOTIVO) % "recordes"))
                    self.assertIn("cromavel: " + aviso + "\n", r.stderr())

                    r.click(*telas.inside(telas.REGRAS))
                    self.tela(r, telas.regras, idioma, outro, "the rules")
                    r.click(*telas.inside(telas.VOLTAR))
                    r.wait_for(menu, 30, "the menu after the rules")

                    # The board is compared with before the countdown: it
                    # does not wait for the rig.
                    luzes, tabuleiro = telas.Lights(r), telas.tabuleiro(r, idioma)
                    errado = telas.tabuleiro(r, outro)
                    r.click(*telas.inside(telas.NOVO_JOGO))
                    self.tela(r, telas.dificuldade, idioma, outro, "the difficulty choice")
                    r.click(*telas.inside(telas.FACIL))
                    shot = r.wait_for(tabuleiro, 60, "the board")
                    self.assertFalse(errado(shot), "the board also passes for %s" % errado.name)
                    self.rotulos(r, shot, idioma, outro)

                    # Back at the first playback's end, and out.
                    telas.watch(r, luzes, lambda v: telas.flashes(v) and not v[-1], 60,
                                "the first playback")
                    r.click(*telas.inside(telas.VOLTAR))
                    r.wait_for(menu, 30, "the menu after the game")
                    r.click(*telas.inside(telas.SAIR))
                    self.assertEqual(r.wait_exit(30), 0)


if __name__ == "__main__":
    rig.main()
