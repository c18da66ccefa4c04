"""The clean-room check on one Debian release (scripts/distro.sh): the
source package builds in a fresh chroot with its Build-Depends alone,
lintian of that release finds no error or warning, and in another fresh
chroot apt installs the package, `cromavel` started from / by an
unprivileged user shows its menu with every data file, and the purge
leaves nothing behind but the player's own folder."""

import argparse
import os
import re
import subprocess
import sys
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
ARGS = None
AUSENTES = "arquivos de dados ausentes"  # the game's missing-data warning
# What the player's session leaves in their home, which stays after a
# purge: the launcher's folder (links to the data, and the record), the
# libraries' caches (Mesa's shaders, under names that change between
# releases) and PulseAudio's client folder, with their parents.
DO_JOGADOR = "/home/jogador/.local/share/cromavel"
DA_SESSAO = ("/home/jogador/.local/share/cromavel/", "/home/jogador/.cache/",
             "/home/jogador/.config/pulse/")
PAIS = {"/home/jogador/.local", "/home/jogador/.local/share", "/home/jogador/.config"}


def le(caminho):
    with open(caminho, encoding="utf-8", errors="replace") as f:
        return f.read()


class Distro(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.saida = os.path.join(ARGS.construcao, "distro", ARGS.distro)
        fonte = os.path.join(cls.saida, "fonte")
        subprocess.run(["sh", os.path.join(ARGS.fonte, "scripts", "pacote.sh"), "fonte", fonte],
                       check=True, stdout=subprocess.DEVNULL)
        confere = "%s %s" % (sys.executable, os.path.join(AQUI, "confere_menu.py"))
        res = subprocess.run(["bash", os.path.join(ARGS.fonte, "scripts", "distro.sh"),
                              ARGS.distro, fonte, cls.saida],
                             env=dict(os.environ, CROMAVEL_CONFERE_MENU=confere,
                                      DEB_BUILD_PROFILES=ARGS.perfis))
        cls.status = res.returncode

    def setUp(self):
        self.assertEqual(self.status, 0, "scripts/distro.sh failed (its output above; logs in %s)"
                         % self.saida)

    def test_lintian_of_the_release(self):
        saida = le(os.path.join(self.saida, "lintian.txt"))
        print("lintian (%s):\n%s" % (ARGS.distro, saida or "(nothing)"))
        graves = re.findall(r"^[EW]: .*$", saida, re.M)
        self.assertEqual(graves, [])
        self.assertFalse(re.search(r"^(internal error|.*exited with status)", saida, re.M), saida)

    def test_menu_from_slash_without_missing_files(self):
        self.assertTrue(os.path.exists(os.path.join(self.saida, "menu.png")))
        self.assertNotIn(AUSENTES, le(os.path.join(self.saida, "jogo.err")))

    def test_purge_leaves_nothing_but_the_players_folder(self):
        antes = set(le(os.path.join(self.saida, "antes.txt")).splitlines())
        depois = set(le(os.path.join(self.saida, "depois.txt")).splitlines())
        caminho = lambda linha: linha.split(" ")[1]  # noqa: E731
        sobra = sorted(l for l in depois - antes
                       if not (caminho(l) + "/").startswith(DA_SESSAO) and caminho(l) not in PAIS)
        self.assertEqual(sobra, [], "left after the purge")
        self.assertEqual(sorted(antes - depois), [], "gone after the purge")
        # The player's folder is there: the game did start as that player.
        self.assertTrue(any(caminho(l) == DO_JOGADOR for l in depois))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--construcao", required=True, help="the build folder")
    parser.add_argument("--fonte", required=True, help="the source tree")
    parser.add_argument("--distro", required=True, help="the release: bookworm, trixie")
    parser.add_argument("--perfis", default="", help="build profiles, e.g. nocheck")
    ARGS, resto = parser.parse_known_args()
    ARGS.construcao = os.path.abspath(ARGS.construcao)
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
