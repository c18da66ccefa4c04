"""The game as the package installed it (autopkgtest, debian/tests/partida):
`cromavel` from PATH under the rig's X and sound servers, started in an
empty folder. The menu with its music, one point that leaves 1 in the
player's record, and "Sair" exiting 0."""

import os
import shutil
import sys
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(AQUI, "..", "e2e"), os.path.join(AQUI, "..", "instalacao")]

import rig  # noqa: E402
from instalacao import estado  # noqa: E402
from jogada import uma_partida  # noqa: E402

COMANDO = shutil.which("cromavel", path="/usr/games") or "/usr/games/cromavel"
DADOS = "/usr/share/games/cromavel"


class Instalado(unittest.TestCase):

    def test_menu_music_a_point_and_out(self):
        with rig.Rig([COMANDO], DADOS, bare=True) as r:
            recorde = os.path.join(r.tmp, "home", ".local/share/cromavel/recordes/recordes.txt")
            uma_partida(self, r, recorde)
            self.assertEqual(estado(recorde)[0], b"1")
            self.assertEqual(os.listdir(r.workdir), [], "the working folder was written")


if __name__ == "__main__":
    unittest.main(verbosity=2)
