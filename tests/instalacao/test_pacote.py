"""The Debian package as CPack builds it (make package): its name and
control fields, its contents against the installed tree, the program
stripped and hardened, and lintian's verdict."""

import glob
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import instalacao

ARGS = None


def executa(argv, **kw):
    res = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300, **kw)
    if res.returncode != 0:
        raise AssertionError("%s failed (%d):\n%s%s" % (" ".join(argv), res.returncode,
                                                        res.stdout.decode(), res.stderr.decode()))
    return res.stdout.decode()


class Pacote(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="cromavel-pacote-")
        cls.manifesto = os.path.join(ARGS.construcao, "install_manifest.txt")
        cls.manifesto_antes = instalacao.estado(cls.manifesto)
        executa(["cpack", "-G", "DEB", "-B", cls.tmp,
                 "--config", os.path.join(ARGS.construcao, "CPackConfig.cmake")])
        cls.arquitetura = executa(["dpkg", "--print-architecture"]).strip()
        cls.debs = glob.glob(os.path.join(cls.tmp, "*.deb"))
        cls.deb = cls.debs[0] if cls.debs else None

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def campo(self, nome):
        return executa(["dpkg-deb", "-f", self.deb, nome]).rstrip("\n")

    def test_name_and_control_fields(self):
        self.assertEqual([os.path.basename(d) for d in self.debs],
                         ["cromavel_%s_%s.deb" % (ARGS.versao, self.arquitetura)])
        cases = [("Package", "cromavel"), ("Version", ARGS.versao),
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

        # dpkg-shlibdeps' findings: the runtime libraries, versioned; nothing
        # the build alone needs.
        depende = [d.strip() for d in self.campo("Depends").split(",")]
        nomes = {d.split()[0] for d in depende}
        for biblioteca in ("liballegro5.2", "liballegro-image5.2", "liballegro-ttf5.2",
                           "liballegro-audio5.2", "liballegro-acodec5.2", "liballegro-dialog5.2",
                           "libc6", "libstdc++6"):
            self.assertIn(biblioteca, nomes)
        for d in depende:
            self.assertRegex(d, r"^\S+ \(>= \S+\)$")
            self.assertFalse(re.search(r"-dev\b|gtest|primitives", d), d)

    def test_make_uninstall_still_sees_make_install(self):
        # The package's own install must leave the manifest of the last
        # make install alone, or make uninstall would remove files under /usr.
        self.assertEqual(instalacao.estado(self.manifesto), self.manifesto_antes)

    def test_contents_are_the_installed_tree_under_usr(self):
        inst = instalacao.Instalacao(ARGS.construcao, prefixo="/usr")
        try:
            esperado = {"." + p for p in inst.manifesto}
        finally:
            inst.remove()
        linhas = executa(["dpkg-deb", "-c", self.deb]).splitlines()
        arquivos = {l.split()[-1] for l in linhas if not l.startswith("d")}
        self.assertEqual(arquivos, esperado)
        for l in linhas:
            self.assertEqual(l.split()[1], "root/root", l)

    def test_program_stripped_and_hardened(self):
        pasta = os.path.join(self.tmp, "extraido")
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
        # Run as an unprivileged user, as lintian prefers, from the package's
        # own folder: the build tree may lie where that user cannot go.
        os.chmod(self.tmp, 0o755)
        res = subprocess.run(["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                              "lintian", "--display-info", "--pedantic", "--fail-on",
                              "error,warning", self.deb],
                             cwd=self.tmp, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300,
                             env=dict(os.environ, HOME="/nonexistent"))
        saida = res.stdout.decode() + res.stderr.decode()
        print("lintian:\n" + (saida or "(nothing)"))
        etiquetas = re.findall(r"^([EWIPX]): cromavel: (\S+)", saida, re.M)
        graves = [t for t in etiquetas if t[0] in "EW"]
        self.assertEqual(graves, [], saida)
        self.assertEqual(res.returncode, 0, saida)


if __name__ == "__main__":
    instalacao.principal(["--versao"])
