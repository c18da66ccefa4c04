"""The release tarball and the Debian packages `make package` builds from it
(the ctest fixture, tests/debian/do_lancamento.sh, into --pacote): the
release and upstream tarballs, the same upstream tarball for every Debian
revision, the source package, the binary package's name, fields and
contents against the installed tree, the font as a link to
fonts-liberation, the program stripped and hardened with the packager's
flags, the sources' licences, and lintian's verdict on the .dsc, the .deb
and both .changes."""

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


def bandeiras_do_pacote(tipo):
    """dpkg-buildflags' TYPE flags as debian/rules asks for them."""
    return executa(["dpkg-buildflags", "--get", tipo], cwd="/",
                   env=dict(os.environ, DEB_BUILD_MAINT_OPTIONS="hardening=+all")).split()


# A line of a build's log that runs g++.
COMPILADOR = re.compile(r"(^|\s)\S*[cg]\+\+\s")


def blhc(registro):
    """blhc's verdict on a build's log: every line has the hardening flags
    the package asks for (--debian: Debian's compiler makes PIE without a
    flag)."""
    return subprocess.run(["blhc", "--debian", "--all", registro], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=120)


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
        cls.lancamento = os.path.join(cls.pasta, "cromavel-%s.tar.xz" % ARGS.versao)
        cls.orig = os.path.join(cls.pasta, "cromavel_%s.orig.tar.xz" % ARGS.versao)
        cls.build = os.path.join(cls.pasta, "cromavel_%s_%s.build" % (cls.versao_debian,
                                                                       cls.arquitetura))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def campo(self, nome):
        return executa(["dpkg-deb", "-f", self.deb, nome]).rstrip("\n")

    def test_file_names_and_versions(self):
        v, a = self.versao_debian, self.arquitetura
        self.assertEqual(v, ARGS.versao + "-1", "debian/changelog's upstream version is not "
                         "the project's")
        esperados = {"cromavel-%s.tar.xz" % ARGS.versao, "cromavel_%s_%s.build" % (v, a),
                     "cromavel_%s.orig.tar.xz" % ARGS.versao, "cromavel_%s.debian.tar.xz" % v,
                     "cromavel_%s.dsc" % v, "cromavel_%s_source.changes" % v,
                     "cromavel_%s_source.buildinfo" % v, "cromavel_%s_%s.deb" % (v, a),
                     "cromavel-dbgsym_%s_%s.deb" % (v, a), "cromavel_%s_%s.changes" % (v, a),
                     "cromavel_%s_%s.buildinfo" % (v, a)}
        self.assertEqual({n for n in os.listdir(self.pasta) if not n.startswith(".")}, esperados)

    def desempacota(self, tarball, nome):
        """The tarball unpacked in a folder of its own: its top folder's path."""
        pasta = os.path.join(self.tmp, nome)
        os.makedirs(pasta)
        with tarfile.open(tarball) as t:
            t.extractall(pasta)
        return os.path.join(pasta, "cromavel-%s" % ARGS.versao)

    def test_tarballs_hold_the_release_dated_from_upstream(self):
        prefixo = "cromavel-%s/" % ARGS.versao
        data = int(executa(["dpkg-parsechangelog", "-l", os.path.join(ARGS.fonte, "dist",
                                                                        "changelog"),
                            "-STimestamp"]))
        nomes = {}
        for tarball in (self.lancamento, self.orig):
            with tarfile.open(tarball) as t:
                membros = t.getmembers()
                if tarball == self.orig:
                    lista = t.extractfile(prefixo + "ARQUIVOS").read().decode()
            for m in membros:
                self.assertTrue(m.name.startswith(prefixo), m.name)
                self.assertEqual((m.uid, m.gid, m.mode & 0o022, m.mtime), (0, 0, 0, data), m.name)
            nomes[tarball] = {m.name[len(prefixo):] for m in membros}
        # Debian's tarball is the release less debian/, and lists itself.
        self.assertEqual(nomes[self.orig],
                         {n for n in nomes[self.lancamento] if not n.startswith("debian/")})
        self.assertEqual(lista.splitlines(), sorted(nomes[self.orig]))
        self.assertIn("debian/changelog", nomes[self.lancamento])
        # What the project's files are, only git knows.
        if not os.path.exists(os.path.join(ARGS.fonte, ".git")):
            self.skipTest("an unpacked release: no git to tell its files")
        rastreados = executa(["git", "-C", ARGS.fonte, "ls-files"]).splitlines()
        self.assertEqual(nomes[self.lancamento], set(rastreados) | {"ARQUIVOS"})

    def test_the_same_tarballs_from_the_release_and_for_a_later_debian_revision(self):
        # A packaging-only revision: a -2 entry, days after the release.
        revisao = ("cromavel (%s-2) unstable; urgency=medium\n\n  * Packaging only.\n\n"
                   " -- The CROMAVEL developers <cromavel@example.org>  "
                   "Mon, 11 Jan 2027 10:00:00 +0000\n\n" % ARGS.versao)
        for caso, revisao_debian in (("as released", "1"), ("a later Debian revision", "2")):
            with self.subTest(caso):
                arvore = self.desempacota(self.lancamento, "revisao-" + revisao_debian)
                changelog = os.path.join(arvore, "debian", "changelog")
                if revisao_debian != "1":
                    with open(changelog) as f:
                        antigo = f.read()
                    with open(changelog, "w") as f:
                        f.write(revisao + antigo)
                saida = os.path.join(self.tmp, "saida-" + revisao_debian)
                executa(["sh", os.path.join(arvore, "scripts", "pacote.sh"), "fonte", saida])
                self.assertTrue(os.path.exists(os.path.join(
                    saida, "cromavel_%s-%s.dsc" % (ARGS.versao, revisao_debian))))
                with open(self.orig, "rb") as a, \
                        open(os.path.join(saida, os.path.basename(self.orig)), "rb") as b:
                    self.assertTrue(a.read() == b.read(), "another upstream tarball")
                if revisao_debian == "1":
                    executa(["sh", os.path.join(arvore, "scripts", "pacote.sh"), "dist", saida])
                    with open(self.lancamento, "rb") as a, \
                            open(os.path.join(saida, os.path.basename(self.lancamento)), "rb") as b:
                        self.assertTrue(a.read() == b.read(), "another release tarball")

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

        # dpkg-shlibdeps' findings and the font's package; nothing the build
        # alone needs. A library's symbols file leaves a dependency unversioned
        # when every symbol used is as old as the library (libx11-6 here), so
        # only Allegro's, whose symbols are recent, must carry a version.
        depende = [d.strip() for d in self.campo("Depends").split(",")]
        nomes = {d.split()[0] for d in depende}
        for pacote in ("liballegro5.2", "liballegro-image5.2", "liballegro-ttf5.2",
                       "liballegro-audio5.2", "liballegro-acodec5.2", "liballegro-dialog5.2",
                       "libc6", "libstdc++6", "libx11-6", "libpulse0", "fonts-liberation"):
            self.assertIn(pacote, nomes)
        for d in depende:
            self.assertRegex(d, r"^\S+( \(>= \S+\))?$")
            if d.startswith("liballegro"):
                self.assertRegex(d, r"\(>= \S+\)$")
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
        # Debian's own verdict: PIE, stack protector, fortified calls, RELRO,
        # immediate binding, and control-flow protection where this
        # release's flags ask for it (Debian 12's do not).
        sem = [] if "-fcf-protection" in bandeiras_do_pacote("CXXFLAGS") else ["--nocfprotection"]
        executa(["hardening-check"] + sem + [programa])
        # The launcher unpacked anywhere still runs.
        versao = executa([os.path.join(pasta, "usr", instalacao.COMANDO), "--version"])
        self.assertEqual(versao, "cromavel %s\n" % ARGS.versao)

    def test_build_took_the_packagers_flags_once_and_whole(self):
        with open(self.build, encoding="utf-8", errors="replace") as f:
            registro = f.read()
        # Every compile and link line: dpkg-buildflags' flags, each once.
        bandeiras = set()
        for tipo in ("CPPFLAGS", "CXXFLAGS", "LDFLAGS"):
            bandeiras.update(bandeiras_do_pacote(tipo))
        linhas = [l for l in registro.splitlines() if COMPILADOR.search(l)]
        self.assertGreater(len(linhas), 10, "no compiler lines in the build's log")
        # No build step told by its name alone: blhc looks for the command a
        # few lines on, and misses it under load or calls it hidden.
        self.assertEqual(re.findall(r"^\[\s*\d+(?:%|/\d+)\] (?:Building|Linking) .*$", registro,
                                    re.M), [], "steps without their commands")
        for linha in linhas:
            palavras = linha.split()
            dobradas = sorted({b for b in bandeiras if palavras.count(b) > 1})
            self.assertEqual(dobradas, [], linha)
        res = blhc(self.build)
        self.assertEqual(res.returncode, 0, res.stdout.decode())

    def test_blhc_fails_the_log_of_a_build_short_of_a_flag(self):
        """blhc as the test above runs it, on this build's log spoilt one way
        at a time: it must still see the fault."""
        with open(self.build, encoding="utf-8", errors="replace") as f:
            registro = f.read().splitlines()
        compilacoes = [i for i, l in enumerate(registro) if COMPILADOR.search(l) and " -c " in l]
        ligacoes = [i for i, l in enumerate(registro)
                    if COMPILADOR.search(l) and " -c " not in l and " -o " in l]
        self.assertTrue(compilacoes and ligacoes, "no compile or link lines in the log")

        def sem(tipo, prefixo):
            # The packager's flag of that type starting so, e.g. -D_FORTIFY_SOURCE=2.
            b = [b for b in bandeiras_do_pacote(tipo) if b.startswith(prefixo)]
            self.assertEqual(len(b), 1, "%s: %s" % (tipo, bandeiras_do_pacote(tipo)))
            return b[0]

        def escondido(linha):
            # What Ninja prints for the step when not asked for its commands.
            m = re.match(r"^(\[\d+/\d+\] )?.*\s-o\s+(\S+)", linha)
            acao = "Building CXX object " if " -c " in linha else "Linking CXX executable "
            return (m.group(1) or "") + acao + m.group(2)

        casos = [("CPPFLAGS", sem("CPPFLAGS", "-D_FORTIFY_SOURCE="), compilacoes[:1]),
                 ("CXXFLAGS", sem("CXXFLAGS", "-fstack-protector-strong"), compilacoes[-1:]),
                 ("LDFLAGS", sem("LDFLAGS", "-Wl,-z,now"), ligacoes[-1:]),
                 ("LDFLAGS", sem("LDFLAGS", "-Wl,-z,relro"), ligacoes[:1]),
                 ("hidden", None, compilacoes + ligacoes)]
        for esperado, bandeira, indices in casos:
            with self.subTest(esperado=esperado, bandeira=bandeira):
                estragado = list(registro)
                for i in indices:
                    if bandeira is None:
                        estragado[i] = escondido(estragado[i])
                    else:
                        palavras = estragado[i].split(" ")
                        self.assertIn(bandeira, palavras, estragado[i])
                        palavras.remove(bandeira)
                        estragado[i] = " ".join(palavras)
                caminho = os.path.join(self.tmp, "estragado.build")
                with open(caminho, "w", encoding="utf-8") as f:
                    f.write("\n".join(estragado) + "\n")
                res = blhc(caminho)
                saida = res.stdout.decode()
                self.assertNotEqual(res.returncode, 0, saida)
                if bandeira is None:
                    self.assertRegex(saida, r"^(NONVERBOSE BUILD: |No compiler commands!)")
                else:
                    self.assertIn("%s missing (%s)" % (esperado, bandeira), saida)

    def test_licences_are_those_the_copyright_file_grants(self):
        arvore = self.desempacota(self.lancamento, "licencas")
        res = executa(["licensecheck", "--recursive", "--machine", "--shortname-scheme=debian",
                       "."], cwd=arvore)
        # The browser tests' npm lock names its packages' licences (Apache-2.0
        # among them): none of their code is in the source.
        licencas = {l.split("\t")[1] for l in res.splitlines()
                    if not l.split("\t")[0].endswith("package-lock.json")}
        with open(os.path.join(arvore, "debian", "copyright")) as f:
            concedidas = set(re.findall(r"^License: (\S+)", f.read(), re.M))
        # Files that say nothing are the project's (Files: *).
        self.assertEqual(licencas - {"UNKNOWN"}, concedidas)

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
