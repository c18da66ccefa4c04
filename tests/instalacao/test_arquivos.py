"""The installed tree without a display: what lands where, the desktop
files through their validators, the icons, the launcher's own work on the
player's folder, its lines and the game's in the player's language, a moved
tree, and the uninstall."""

import glob
import gzip
import os
import random
import re
import shutil
import struct
import subprocess
import unittest
import xml.etree.ElementTree as ET

import instalacao
from instalacao import Instalacao, ambiente_sem_tela, arvore

ARGS = None
TAMANHOS_ICONE = (48, 64, 128, 256)
SEM_TELA = "não foi possível abrir a janela"  # the game's line without a display
SEM_RECORDE = "o recorde não será guardado"  # the launcher's fallback line


def arvore_de_arquivos(raiz, pasta):
    """The files and links under raiz/pasta, as paths relative to raiz."""
    r = []
    for onde, _, arquivos in os.walk(os.path.join(raiz, pasta)):
        r += [os.path.relpath(os.path.join(onde, a), raiz) for a in arquivos]
    return r


def executa(argv, **kw):
    return subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60,
                          **kw)


class Arquivos(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.inst = Instalacao(ARGS.construcao)

    @classmethod
    def tearDownClass(cls):
        cls.inst.remove()

    def instalado(self, rel):
        return self.inst.caminho(rel)

    def test_what_lands_where(self):
        i = self.inst
        esperado = {
            "games/cromavel": 0o755,
            "lib/games/cromavel/cromavel": 0o755,
            "share/applications/cromavel.desktop": 0o644,
            "share/man/man6/cromavel.6.gz": 0o644,
            "share/doc/cromavel/copyright": 0o644,
            "share/doc/cromavel/changelog.gz": 0o644,
        }
        for t in TAMANHOS_ICONE:
            esperado["share/icons/hicolor/%dx%d/apps/cromavel.png" % (t, t)] = 0o644
        run = os.path.join(ARGS.construcao, "run")
        # The data as the build made it (each language's pictures in a
        # folder of their own), and each catalog where gettext looks.
        feitos = [(rel, "%s/%s" % (instalacao.DADOS, rel))
                  for pasta in instalacao.PASTAS_DE_DADOS
                  for rel in arvore_de_arquivos(run, pasta)]
        feitos += [(rel, "share/%s" % rel) for rel in arvore_de_arquivos(run, "locale")]
        self.assertTrue(any(rel.startswith("images/de/") for rel, _ in feitos))
        self.assertTrue(any(rel.endswith("/LC_MESSAGES/cromavel.mo") for rel, _ in feitos))
        for rel, destino in feitos:
            esperado[destino] = 0o644
            with open(os.path.join(run, rel), "rb") as a, open(self.instalado(destino), "rb") as b:
                self.assertTrue(a.read() == b.read(), "%s differs from the built one" % rel)
        metainfo = glob.glob(self.instalado("share/metainfo/*.metainfo.xml"))
        self.assertEqual(len(metainfo), 1, metainfo)
        esperado[os.path.relpath(metainfo[0], i.base)] = 0o644

        achados = set()
        for raiz, _, arquivos in os.walk(i.raiz):
            achados.update(os.path.relpath(os.path.join(raiz, a), i.base) for a in arquivos)
        self.assertEqual(achados, set(esperado))
        for rel, modo in esperado.items():
            self.assertEqual(os.stat(self.instalado(rel)).st_mode & 0o7777, modo, rel)
        # CMake's list of what it wrote is what make uninstall removes.
        self.assertEqual(set(i.manifesto), {os.path.join(i.prefixo, rel) for rel in esperado})
        # Each player gets a record folder of their own; none is installed.
        self.assertFalse(os.path.exists(os.path.join(i.dados, "recordes")))

    def test_manual_and_changelog_compressed_reproducibly(self):
        cases = [("share/man/man6/cromavel.6.gz", os.path.join(ARGS.construcao, "dist", "cromavel.6")),
                 ("share/doc/cromavel/changelog.gz", os.path.join(ARGS.fonte, "dist", "changelog"))]
        for rel, fonte in cases:
            with self.subTest(rel):
                with open(self.instalado(rel), "rb") as f:
                    cabecalho = f.read(10)
                # gzip -n: no file name (flag 0x08), no time stamp (bytes 4-7).
                self.assertEqual(cabecalho[:2], b"\x1f\x8b")
                self.assertEqual(cabecalho[3] & 0x08, 0, "the file name is stored")
                self.assertEqual(cabecalho[4:8], b"\0\0\0\0", "a time stamp is stored")
                with gzip.open(self.instalado(rel), "rb") as g, open(fonte, "rb") as f:
                    self.assertEqual(g.read(), f.read())

    def test_validators_and_the_files_agree(self):
        desktop = self.instalado("share/applications/cromavel.desktop")
        res = executa(["desktop-file-validate", desktop])
        self.assertEqual((res.returncode, res.stdout + res.stderr), (0, b""))

        metainfo = glob.glob(self.instalado("share/metainfo/*.metainfo.xml"))[0]
        res = executa(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        saida = res.stdout.decode() + res.stderr.decode()
        self.assertEqual(res.returncode, 0, saida)
        self.assertFalse(re.search(r"^[EWIP]: ", saida, re.M), saida)

        manual = self.instalado("share/man/man6/cromavel.6.gz")
        res = executa(["man", "--warnings", "-E", "UTF-8", "-l", manual],
                      env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual((res.returncode, res.stderr.decode()), (0, ""))
        self.assertIn(b"$XDG_DATA_HOME/cromavel/recordes/recordes.txt", res.stdout)
        res = executa(["lexgrog", manual])
        self.assertEqual(res.returncode, 0, res.stdout + res.stderr)
        self.assertIn(b'"cromavel - ', res.stdout)

        # What the validators cannot see: the files name one another.
        with open(desktop) as f:
            entrada = dict(l.split("=", 1) for l in f.read().splitlines() if "=" in l)
        self.assertEqual(entrada["Exec"], os.path.basename(instalacao.COMANDO))
        for t in TAMANHOS_ICONE:
            self.assertTrue(os.path.exists(self.instalado("share/icons/hicolor/%dx%d/apps/%s.png"
                                                          % (t, t, entrada["Icon"]))))
        raiz = ET.parse(metainfo).getroot()
        self.assertEqual(os.path.basename(metainfo), raiz.findtext("id") + ".metainfo.xml")
        self.assertEqual(raiz.findtext("launchable[@type='desktop-id']"), "cromavel.desktop")
        self.assertEqual(raiz.find("releases/release").get("version"), ARGS.versao)
        with gzip.open(self.instalado("share/doc/cromavel/changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("cromavel (%s) " % ARGS.versao),
                            "the changelog's latest entry is not this version")

    def test_icons_are_the_window_icon_at_each_size(self):
        janela = os.path.join(ARGS.construcao, "run", "images", "icon.png")
        for t in TAMANHOS_ICONE:
            with self.subTest(t):
                icone = self.instalado("share/icons/hicolor/%dx%d/apps/cromavel.png" % (t, t))
                res = executa(["identify", "-format", "%w %h %[channels]", icone])
                self.assertEqual(res.stdout.decode().split()[:2], [str(t), str(t)])
                self.assertIn("a", res.stdout.decode().split()[2], "no transparency")
        res = executa(["compare", "-metric", "AE", janela,
                       self.instalado("share/icons/hicolor/64x64/apps/cromavel.png"), "null:"])
        self.assertEqual(res.stderr.decode().strip(), "0", "the 64 px icon is not the window's")

    def test_help_and_version(self):
        cases = [("--help", "Uso: cromavel"), ("--version", "cromavel %s\n" % ARGS.versao)]
        casa = self.inst.pasta("casa-ajuda")
        for arg, inicio in cases:
            with self.subTest(arg):
                res = executa([self.inst.comando, arg], env=ambiente_sem_tela(HOME=casa))
                self.assertEqual(res.returncode, 0)
                self.assertTrue(res.stdout.decode().startswith(inicio), res.stdout)
                self.assertEqual(res.stderr, b"")
        self.assertEqual(os.listdir(casa), [], "the game's folder was made")

    def joga(self, comando, cwd, sem_tela=SEM_TELA, **env):
        """Runs the launcher with no display: it prepares the folder and the
        game stops at once with its own status and line (`sem_tela`)."""
        res = executa([comando], cwd=cwd, env=ambiente_sem_tela(**env))
        err = res.stderr.decode()
        self.assertEqual(res.returncode, 1, "not the game's status: " + err)
        self.assertIn(sem_tela, err)
        self.assertNotIn(SEM_RECORDE, err)
        return err

    def confere_pasta(self, pasta, base):
        """The player's folder links to the data and the catalogs of the
        tree installed under `base`, and has a record folder of its own."""
        for sub in instalacao.PASTAS_DE_DADOS:
            self.assertEqual(os.readlink(os.path.join(pasta, sub)),
                             os.path.join(base, instalacao.DADOS, sub))
        self.assertEqual(os.readlink(os.path.join(pasta, "locale")),
                         os.path.join(base, instalacao.CATALOGOS))
        self.assertTrue(os.path.isdir(os.path.join(pasta, "recordes")))
        self.assertFalse(os.path.islink(os.path.join(pasta, "recordes")))

    def test_player_folder(self):
        antigo = "/lugar/onde/o/jogo/esteve"

        def nada(casa):
            pass

        def de_outra_instalacao(casa):
            pasta = os.path.join(casa, ".local/share/cromavel")
            os.makedirs(os.path.join(pasta, "recordes"))
            for sub in instalacao.PASTAS_DE_DADOS + ("locale",):
                os.symlink(os.path.join(antigo, sub), os.path.join(pasta, sub))
            with open(os.path.join(pasta, "recordes", "recordes.txt"), "w") as f:
                f.write("7")

        cases = [
            # name, set-up of the home, XDG_DATA_HOME (relative to the home
            # when absolute), the folder expected (relative to the home)
            ("first start", nada, None, ".local/share/cromavel"),
            ("XDG_DATA_HOME", nada, "/dados", "dados/cromavel"),
            ("relative XDG_DATA_HOME is ignored", nada, "dados", ".local/share/cromavel"),
            ("the install moved; the record stays", de_outra_instalacao, None,
             ".local/share/cromavel"),
        ]
        for n, (nome, prepara, xdg, esperada) in enumerate(cases):
            with self.subTest(nome):
                casa = self.inst.pasta("casa-%d" % n)
                trabalho = self.inst.pasta("trabalho-%d" % n)
                prepara(casa)
                if xdg and xdg.startswith("/"):
                    xdg = casa + xdg
                self.joga(self.inst.comando, trabalho, HOME=casa, XDG_DATA_HOME=xdg)
                pasta = os.path.join(casa, esperada)
                self.confere_pasta(pasta, self.inst.base)
                self.assertEqual(os.listdir(trabalho), [], "the working folder was written")
                feitos = {p for p in arvore(casa) if p.endswith("/cromavel")}
                self.assertEqual(feitos, {esperada}, "more than one player folder")
                if prepara is de_outra_instalacao:
                    with open(os.path.join(pasta, "recordes", "recordes.txt")) as f:
                        self.assertEqual(f.read(), "7")

    def test_moved_tree_started_through_a_link(self):
        # The tree copied elsewhere, the original gone, the command reached
        # through a link on PATH.
        copia = os.path.join(self.inst.pasta("movida"), "jogo")
        shutil.copytree(self.inst.caminho(""), copia, symlinks=True)
        bin_ = self.inst.pasta("bin")
        os.symlink(os.path.join(copia, instalacao.COMANDO), os.path.join(bin_, "cromavel"))
        casa = self.inst.pasta("casa-movida")
        oculto = self.inst.base + ".fora"
        os.rename(self.inst.base, oculto)
        try:
            # In French: the game found the moved tree's catalogs.
            self.joga("cromavel", self.inst.pasta("trabalho-movida"),
                      sem_tela="impossible d\u2019ouvrir la fenêtre", HOME=casa, LANGUAGE="fr",
                      PATH=bin_ + os.pathsep + os.environ["PATH"])
        finally:
            os.rename(oculto, self.inst.base)
        self.confere_pasta(os.path.join(casa, ".local/share/cromavel"), copia)

    def test_lines_in_the_players_language(self):
        # Tools the launcher needs, without gettext's command.
        sem_gettext = self.inst.pasta("sem-gettext")
        for ferramenta in ("readlink", "dirname", "mkdir", "ln", "rm"):
            os.symlink(shutil.which(ferramenta), os.path.join(sem_gettext, ferramenta))
        cases = [
            # name, arguments, environment, line stderr must hold, status
            ("the game's own", ["--jogar"], {},
             "cromavel: argumento desconhecido: --jogar (veja cromavel --help)", 2),
            ("English", ["--jogar"], {"LANGUAGE": "en"},
             "cromavel: unknown argument: --jogar (see cromavel --help)", 2),
            ("Spanish, under C", ["--jogar"], {"LANGUAGE": "es", "LC_ALL": "C"},
             "cromavel: argumento desconhecido: --jogar", 2),
            ("no gettext command", ["--jogar"], {"LANGUAGE": "de", "PATH": sem_gettext},
             "cromavel: argumento desconhecido: --jogar", 2),
            ("the game, in German", [], {"LANGUAGE": "de"},
             "cromavel: Fehler: das 800x600-Fenster konnte nicht geöffnet werden", 1),
            ("a reason of the launcher's and the game's line, in Spanish", [],
             {"LANGUAGE": "es", "HOME": None},
             "cromavel: aviso: HOME no está definida; el récord no se guardará", 1),
        ]
        for n, (nome, args, env, linha, status) in enumerate(cases):
            with self.subTest(nome):
                casa = self.inst.pasta("casa-idioma-%d" % n)
                env = dict({"HOME": casa}, **env)
                res = executa([self.inst.comando] + args, cwd=casa, env=ambiente_sem_tela(**env))
                err = res.stderr.decode()
                self.assertEqual(res.returncode, status, err)
                self.assertIn(linha, err)
        res = executa([self.inst.comando, "--help"],
                      env=ambiente_sem_tela(HOME=self.inst.pasta("casa-ajuda-de"), LANGUAGE="de"))
        self.assertTrue(res.stdout.decode().startswith("Aufruf: cromavel"), res.stdout)

    def test_a_damaged_catalog_leaves_the_lines_in_portuguese(self):
        # gettext trusts a catalog's offsets: it prints nothing for one whose
        # entries point past its end, and crashes on a garbled one.
        def garbled(dados):
            sorteio = random.Random(7)
            return dados[:28] + bytes(sorteio.randrange(256) for _ in dados[28:])

        def past_the_end(dados):
            dados = bytearray(dados)
            n, tabela = struct.unpack_from("<I4xI", dados, 8)
            for i in range(n):
                struct.pack_into("<II", dados, tabela + 8 * i, 100, len(dados) + 1000)
            return bytes(dados)

        copia = os.path.join(self.inst.pasta("danificada"), "jogo")
        shutil.copytree(self.inst.caminho(""), copia, symlinks=True)
        cases = [("garbled", "en", garbled), ("offsets past the end", "de", past_the_end)]
        for nome, idioma, estraga in cases:
            with self.subTest(nome):
                catalogo = os.path.join(copia, instalacao.CATALOGOS, idioma,
                                        "LC_MESSAGES", "cromavel.mo")
                with open(catalogo, "rb") as f:
                    dados = f.read()
                with open(catalogo, "wb") as f:
                    f.write(estraga(dados))
                casa = self.inst.pasta("casa-danificada-" + idioma)
                env = ambiente_sem_tela(HOME=casa, LANGUAGE=idioma)
                comando = os.path.join(copia, instalacao.COMANDO)
                res = executa([comando, "--help"], env=env)
                self.assertEqual((res.returncode, res.stderr), (0, b""))
                self.assertTrue(res.stdout.decode().startswith("Uso: cromavel"), res.stdout)
                res = executa([comando, "--jogar"], env=env)
                self.assertEqual(res.returncode, 2)
                self.assertEqual(res.stderr.decode(), "cromavel: argumento desconhecido: "
                                 "--jogar (veja cromavel --help)\n")
                err = self.joga(comando, casa, HOME=casa, LANGUAGE=idioma)
                self.assertIn("catálogo danificado, o jogo segue em português", err)

    def test_uninstall_removes_what_was_installed_and_nothing_else(self):
        inst = Instalacao(ARGS.construcao)
        try:
            manifesto = os.path.join(inst.tmp, "manifesto.txt")
            with open(manifesto, "w") as f:
                f.write("\n".join(inst.manifesto))
            alheios = {"share/applications/outro.desktop": b"[Desktop Entry]\n",
                       "games/outro": b"#!/bin/sh\n",
                       "share/icons/hicolor/48x48/apps/outro.png": b"png"}
            for rel, conteudo in alheios.items():
                with open(inst.caminho(rel), "wb") as f:
                    f.write(conteudo)
            antes = arvore(inst.raiz)

            def desinstala():
                return executa(["cmake", "-DMANIFESTO=" + manifesto, "-P",
                                os.path.join(ARGS.fonte, "dist", "desinstala.cmake")],
                               env=dict(os.environ, DESTDIR=inst.raiz))

            res = desinstala()
            self.assertEqual(res.returncode, 0, res.stderr)
            depois = arvore(inst.raiz)
            sobra = {p for p in depois if "cromavel" in p}
            self.assertEqual(sobra, set(), "left behind")
            for rel, conteudo in alheios.items():
                self.assertEqual(depois[os.path.relpath(inst.caminho(rel), inst.raiz)],
                                 ("file", conteudo))
            # Shared folders stay, even empty ones.
            self.assertEqual({p for p, v in antes.items() if v == ("dir",) and "cromavel" not in p},
                             {p for p, v in depois.items() if v == ("dir",)})
            res = desinstala()
            self.assertNotEqual(res.returncode, 0, "a second uninstall should say nothing is there")
        finally:
            inst.remove()


if __name__ == "__main__":
    instalacao.principal(["--versao"])
