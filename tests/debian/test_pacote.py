"""The Debian packages as `make source-package` and `make package` build
them (scripts/pacote.sh, built by the ctest fixture into --pacote): the
upstream tarball, the source package, the binary package's name, fields and
contents against the installed tree, the font as a link to fonts-liberation,
the program stripped and hardened, and lintian's verdict on the .dsc, the
.deb and both .changes."""

import glob
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile
import unittest

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "instalacao"))

import instalacao  # noqa: E402

ARGS = None
FONTE_LIBERATION = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf"
# Files debhelper writes: the documents, in place of the CMake install's
# own, and lintian's overrides.
DO_DEBHELPER = {"./usr/share/doc/cromavel/copyright", "./usr/share/doc/cromavel/changelog.gz",
                "./usr/share/doc/cromavel/changelog.Debian.gz",
                "./usr/share/lintian/overrides/cromavel"}


def executa(argv, **kw):
    res = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, **kw)
    if res.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(argv), res.returncode,
                                                        res.stdout.decode(), res.stderr.decode()))
    return res.stdout.decode()


class Pacote(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.pasta = ARGS.pacote
        cls.arquitetura = executa(["dpkg", "--print-architecture"]).strip()
        changelog = os.path.join(ARGS.fonte, "debian", "changelog")
        cls.versao_debian = executa(["dpkg-parsechangelog", "-l", changelog, "-SVersion"]).strip()
        cls.deb = os.path.join(cls.pasta, "cromavel_%s_%s.deb" % (cls.versao_debian,
                                                                  cls.arquitetura))
        cls.tmp = tempfile.mkdtemp(prefix="cromavel-pacote-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def campo(self, nome):
        return executa(["dpkg-deb", "-f", self.deb, nome]).rstrip("\n")

    def test_file_names_and_versions(self):
        v, a = self.versao_debian, self.arquitetura
        self.assertEqual(v, ARGS.versao + "-1", "debian/changelog's upstream version is not "
                         "the project's")
        esperados = {"cromavel_%s.orig.tar.xz" % ARGS.versao, "cromavel_%s.debian.tar.xz" % v,
                     "cromavel_%s.dsc" % v, "cromavel_%s_source.changes" % v,
                     "cromavel_%s_source.buildinfo" % v, "cromavel_%s_%s.deb" % (v, a),
                     "cromavel-dbgsym_%s_%s.deb" % (v, a), "cromavel_%s_%s.changes" % (v, a),
                     "cromavel_%s_%s.buildinfo" % (v, a)}
        self.assertEqual({n for n in os.listdir(self.pasta) if not n.startswith(".")}, esperados)

    def test_upstream_tarball_is_the_tracked_tree_without_debian(self):
        orig = os.path.join(self.pasta, "cromavel_%s.orig.tar.xz" % ARGS.versao)
        with tarfile.open(orig) as t:
            membros = t.getmembers()
        prefixo = "cromavel-%s/" % ARGS.versao
        nomes = {m.name for m in membros}
        rastreados = executa(["git", "-C", ARGS.fonte, "ls-files", "--", ".", ":!:debian"])
        self.assertEqual(nomes, {prefixo + n for n in rastreados.splitlines()})
        for m in membros:
            self.assertEqual((m.uid, m.gid, m.mode & 0o022), (0, 0, 0), m.name)
        # Made again elsewhere, the same bytes.
        executa(["sh", os.path.join(ARGS.fonte, "scripts", "pacote.sh"), "dist", self.tmp])
        with open(orig, "rb") as a, open(os.path.join(self.tmp, os.path.basename(orig)), "rb") as b:
            self.assertTrue(a.read() == b.read(), "make dist is not reproducible")

    def test_control_fields(self):
        cases = [("Package", "cromavel"), ("Version", self.versao_debian),
                 ("Architecture", self.arquitetura), ("Section", "games"),
                 ("Priority", "optional")]
        for nome, valor in cases:
            self.assertEqual(self.campo(nome), valor, nome)
        self.assertRegex(self.campo("Maintainer"), r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")

        resumo, *linhas = self.campo("Description").split("\n")
        self.assertTrue(resumo and len(resumo) <= 80, resumo)
        self.assertGreaterEqual(len(linhas), 3, "the long description is missing")
        for linha in linhas:
            self.assertTrue(linha.startswith(" ") and len(linha) <= 80, repr(linha))

        # dpkg-shlibdeps' findings, versioned, and the font's package; nothing
        # the build alone needs.
        depende = [d.strip() for d in self.campo("Depends").split(",")]
        nomes = {d.split()[0] for d in depende}
        for pacote in ("liballegro5.2", "liballegro-image5.2", "liballegro-ttf5.2",
                       "liballegro-audio5.2", "liballegro-acodec5.2", "liballegro-dialog5.2",
                       "libc6", "libstdc++6", "fonts-liberation"):
            self.assertIn(pacote, nomes)
        for d in depende:
            if d != "fonts-liberation":
                self.assertRegex(d, r"^\S+ \(>= \S+\)$")
            self.assertFalse(re.search(r"-dev\b|gtest|primitives", d), d)

    def test_contents_are_the_installed_tree_under_usr(self):
        inst = instalacao.Instalacao(ARGS.construcao, prefixo="/usr")
        try:
            esperado = {"." + p for p in inst.manifesto}
        finally:
            inst.remove()
        esperado = {p for p in esperado if not p.startswith("./usr/share/doc/")} | DO_DEBHELPER
        linhas = executa(["dpkg-deb", "-c", self.deb]).splitlines()
        arquivos = {l.split()[5] for l in linhas if not l.startswith("d")}
        self.assertEqual(arquivos, esperado)
        for l in linhas:
            self.assertEqual(l.split()[1], "root/root", l)

    def test_font_is_a_link_to_fonts_liberation(self):
        pasta = os.path.join(self.tmp, "extraido")
        executa(["dpkg-deb", "-x", self.deb, pasta])
        fonte = os.path.join(pasta, "usr", instalacao.DADOS, "fonts", "times.ttf")
        self.assertTrue(os.path.islink(fonte), "the font is a copy")
        alvo = os.path.normpath(os.path.join(os.path.dirname(fonte), os.readlink(fonte)))
        self.assertEqual(alvo, pasta + FONTE_LIBERATION)
        self.assertFalse(glob.glob(os.path.join(pasta, "usr", instalacao.DADOS, "fonts", "LICENSE*")))

    def test_program_stripped_and_hardened(self):
        pasta = os.path.join(self.tmp, "extraido-programa")
        executa(["dpkg-deb", "-x", self.deb, pasta])
        programa = os.path.join(pasta, "usr", instalacao.PROGRAMA)
        secoes = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", executa(["readelf", "-S", "-W", programa]),
                                re.M))
        self.assertIn(".text", secoes)
        for secao in (".symtab", ".debug_info", ".comment"):
            self.assertNotIn(secao, secoes, "left in the program")
        self.assertIn("Type:                              DYN", executa(["readelf", "-h", programa]),
                      "not position-independent")
        self.assertIn("GNU_RELRO", executa(["readelf", "-l", "-W", programa]))
        self.assertRegex(executa(["readelf", "-d", "-W", programa]), r"FLAGS.*\bBIND_NOW\b")
        simbolos = executa(["readelf", "--dyn-syms", "-W", programa])
        self.assertIn("__stack_chk_fail", simbolos, "no stack protector")
        self.assertRegex(simbolos, r"__\w+_chk\b(?<!__stack_chk)", "no fortified calls")
        # The launcher unpacked anywhere still runs.
        versao = executa([os.path.join(pasta, "usr", instalacao.COMANDO), "--version"])
        self.assertEqual(versao, "cromavel %s\n" % ARGS.versao)

    def test_lintian(self):
        # As an unprivileged user, as lintian prefers, from a copy it may
        # read: the build tree may lie where that user cannot go.
        copia = os.path.join(self.tmp, "lintian")
        shutil.copytree(self.pasta, copia)
        for raiz, pastas, arquivos in os.walk(copia):
            for n in pastas + arquivos:
                os.chmod(os.path.join(raiz, n), 0o755 if n in pastas else 0o644)
        os.chmod(self.tmp, 0o755)
        v = self.versao_debian
        alvos = ["cromavel_%s.dsc" % v, "cromavel_%s_source.changes" % v,
                 "cromavel_%s_%s.changes" % (v, self.arquitetura)]
        res = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              "lintian", "--display-info", "--pedantic", "--show-overrides"]
                             + alvos,
                             cwd=copia, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600,
                             env=dict(os.environ, HOME="/nonexistent"))
        saida = res.stdout.decode() + res.stderr.decode()
        print("lintian:\n" + (saida or "(nothing)"))
        # Overridden tags (O:) are shown, with their reasons, and do not count.
        self.assertEqual(re.findall(r"^[EW]: .*$", saida, re.M), [], saida)
        self.assertEqual(res.returncode, 0, saida)


if __name__ == "__main__":
    instalacao.principal(["--versao", "--pacote"])
