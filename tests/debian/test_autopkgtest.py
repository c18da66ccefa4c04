"""autopkgtest on the built package (the fixture's, in --pacote) with the
null runner: debian/tests runs against the package installed on this
machine. The package is purged afterwards unless it was installed before."""

import argparse
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None


def instalado():
    res = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "cromavel"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return b"install ok installed" in res.stdout


class Autopkgtest(unittest.TestCase):

    def test_partida_passes(self):
        dsc, = glob.glob(os.path.join(ARGS.pacote, "*.dsc"))
        deb, = glob.glob(os.path.join(ARGS.pacote, "cromavel_*.deb"))
        saida = tempfile.mkdtemp(prefix="cromavel-autopkgtest-")
        antes = instalado()
        try:
            res = subprocess.run(["autopkgtest", "--output-dir", os.path.join(saida, "saida"),
                                  deb, dsc, "--", "null"],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1200)
            texto = res.stdout.decode(errors="replace")
            print(texto[-6000:])
            self.assertEqual(res.returncode, 0, "autopkgtest failed")
            with open(os.path.join(saida, "saida", "summary")) as f:
                self.assertRegex(f.read(), r"(?m)^partida\s+PASS")
        finally:
            if not antes and instalado():
                subprocess.run(["apt-get", "purge", "-y", "-q", "cromavel"],
                               env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"),
                               stdout=subprocess.DEVNULL)
            shutil.rmtree(saida, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--pacote", required=True, help="the built packages' folder")
    ARGS, resto = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
