"""Two builds of the same tree give the same .deb and debug-symbol -dbgsym .deb,
byte for byte: the second straight from the source tree, in another, longer
folder, with another umask, time zone and locale and without the build's
tests, against the first (the ctest fixture's, made from the release
tarball, in --pacote). Where they differ, the members that differ are
named. The upstream tarball is the same bytes too."""

import argparse
import hashlib
import io
import os
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

ARGS = None


def membros(deb):
    """{member of the data and control tarballs: (type, mode, owner, mtime,
    link target, SHA-256)}."""
    tudo = {}
    for parte in ("--ctrl-tarfile", "--fsys-tarfile"):
        bruto = subprocess.run(["dpkg-deb", parte, deb], stdout=subprocess.PIPE,
                               check=True).stdout
        with tarfile.open(fileobj=io.BytesIO(bruto)) as t:
            for m in t.getmembers():
                conteudo = t.extractfile(m).read() if m.isfile() else b""
                tudo[parte + ":" + m.name] = (m.type, m.mode, m.uname, m.gname, m.mtime,
                                              m.linkname, hashlib.sha256(conteudo).hexdigest())
    return tudo


class Reproduzivel(unittest.TestCase):

    def test_a_second_build_elsewhere_gives_the_same_bytes(self):
        tmp = tempfile.mkdtemp(prefix="cromavel-reproducao-")
        try:
            # (No spaces: dpkg-buildflags cannot map such a path away.)
            outra = os.path.join(tmp, "outra-pasta", "bem-mais-longa")
            env = dict(os.environ, TZ="America/Sao_Paulo", LANG="pt_BR.UTF-8", LC_ALL="C.UTF-8",
                       DEB_BUILD_OPTIONS="nocheck")
            res = subprocess.run(["sh", "-c", 'umask 0002 && exec sh "$0" binario "$1"',
                                  os.path.join(ARGS.fonte, "scripts", "pacote.sh"), outra],
                                 env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            self.assertEqual(res.returncode, 0, res.stdout.decode()[-4000:])
            pacotes = sorted(n for n in os.listdir(ARGS.pacote) if n.endswith(".deb"))
            self.assertEqual(len(pacotes), 2, pacotes)
            for nome in pacotes:
                with self.subTest(nome):
                    a, b = os.path.join(ARGS.pacote, nome), os.path.join(outra, nome)
                    with open(a, "rb") as fa, open(b, "rb") as fb:
                        if fa.read() == fb.read():
                            continue
                    ma, mb = membros(a), membros(b)
                    diferem = sorted(k for k in set(ma) | set(mb) if ma.get(k) != mb.get(k))
                    self.fail("%s differs; members: %s" % (nome, diferem or "none (the ar or "
                                                           "tar framing)"))
            orig, = [n for n in os.listdir(ARGS.pacote) if n.endswith(".orig.tar.xz")]
            with self.subTest(orig), open(os.path.join(ARGS.pacote, orig), "rb") as a, \
                    open(os.path.join(outra, orig), "rb") as b:
                self.assertTrue(a.read() == b.read(), "the upstream tarball differs")
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--fonte", required=True, help="the source tree")
    parser.add_argument("--pacote", required=True, help="the first build's folder")
    ARGS, resto = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
