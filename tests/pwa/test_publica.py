"""The web build's publishing step (web/pwa/publica.py) over a small site:
the worker's list is the whole site, the release's version follows every
file's contents and nothing else, a page that would not lead the browser
to the app is refused, and the icons the manifest names are the ones the
generator draws."""

import argparse
import base64
import contextlib
import hashlib
import importlib
import io
import json
import os
import re
import shutil
import struct
import sys
import tempfile
import unittest
import zlib

ARGS = None
publica = None

PAGINA = """<!doctype html>
<link rel="manifest" href="manifest.webmanifest">
<meta name="theme-color" content="#10143a">
<canvas id="tela"></canvas>
<script src="registra.js"></script>
<script src="cromavel.js"></script>
"""


def png(largura, altura):
    """A valid PNG of one colour, as small as it gets."""
    def bloco(tipo, dados):
        return (struct.pack(">I", len(dados)) + tipo + dados
                + struct.pack(">I", zlib.crc32(tipo + dados) & 0xFFFFFFFF))
    linhas = b"".join(b"\0" + b"\x10\x14\x3a" * largura for _ in range(altura))
    return (b"\x89PNG\r\n\x1a\n"
            + bloco(b"IHDR", struct.pack(">IIBBBBB", largura, altura, 8, 2, 0, 0, 0))
            + bloco(b"IDAT", zlib.compress(linhas)) + bloco(b"IEND", b""))


def tamanho_png(caminho):
    with open(caminho, "rb") as f:
        cabeca = f.read(24)
    assert cabeca[:8] == b"\x89PNG\r\n\x1a\n", "%s is not a PNG" % caminho
    return struct.unpack(">II", cabeca[16:24])


def escreve(caminho, conteudo):
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, "wb") as f:
        f.write(conteudo.encode() if isinstance(conteudo, str) else conteudo)


def le_trabalhador(site):
    """The version and the file list publica.py wrote into sw.js."""
    with open(os.path.join(site, "sw.js"), encoding="utf-8") as f:
        texto = f.read()
    versao = json.loads(re.search(r"^const VERSAO = (.*);$", texto, re.M).group(1))
    lista = json.loads(re.search(r"^const ARQUIVOS = (\[.*?^\]);$", texto, re.M | re.S).group(1))
    return versao, lista


class Publicacao(unittest.TestCase):

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix="cromavel-publica-")
        self.addCleanup(shutil.rmtree, self.pasta)
        self.site = os.path.join(self.pasta, "site")
        self.icones = os.path.join(self.pasta, "icones")
        for t in (192, 512):
            for nome in ("cromavel.png", "cromavel-mascaravel.png"):
                escreve(os.path.join(self.icones, "%dx%d" % (t, t), "apps", nome), png(t, t))
        escreve(os.path.join(self.site, "index.html"), PAGINA)
        escreve(os.path.join(self.site, "cromavel.js"), "// the layer")
        escreve(os.path.join(self.site, "cromavel.wasm"), b"\0asm\1\0\0\0")
        escreve(os.path.join(self.site, "images", "fundo1.jpg"), b"\xff\xd8 pt")
        escreve(os.path.join(self.site, "images", "en", "fundo1.jpg"), b"\xff\xd8 en")
        escreve(os.path.join(self.site, "sounds", "azul.ogg"), b"OggS")
        # The font may be a link to the system's, as in the desktop's folder.
        escreve(os.path.join(self.pasta, "fora", "fonte.ttf"), b"\0\1\0\0 font")
        os.makedirs(os.path.join(self.site, "fonts"))
        os.symlink(os.path.join(self.pasta, "fora", "fonte.ttf"),
                   os.path.join(self.site, "fonts", "times.ttf"))

    def roda(self):
        """publica.py's command over the site: (exit status, stderr)."""
        erro = io.StringIO()
        with contextlib.redirect_stderr(erro), contextlib.redirect_stdout(io.StringIO()):
            codigo = publica.main([self.site, "--icones", self.icones])
        return codigo, erro.getvalue()

    def publicado(self):
        codigo, erro = self.roda()
        self.assertEqual(codigo, 0, erro)
        return le_trabalhador(self.site)

    def test_a_lista_eh_o_site_inteiro_com_o_hash_de_cada_arquivo(self):
        _, lista = self.publicado()
        no_site = set()
        for pasta, _, nomes in os.walk(self.site):
            for nome in nomes:
                no_site.add(os.path.relpath(os.path.join(pasta, nome), self.site))
        no_site.discard("sw.js")
        self.assertEqual(sorted(a for a, _ in lista), sorted(no_site))
        for esperado in ("manifest.webmanifest", "registra.js", "fonts/times.ttf",
                         "images/en/fundo1.jpg", "icones/cromavel-mascaravel-512.png"):
            self.assertIn(esperado, no_site)
        for arquivo, integridade in lista:
            with open(os.path.join(self.site, arquivo), "rb") as f:
                hash_ = base64.b64encode(hashlib.sha256(f.read()).digest()).decode()
            self.assertEqual(integridade, "sha256-" + hash_, arquivo)

    def test_a_versao_segue_o_conteudo_de_cada_arquivo_e_nada_mais(self):
        versao, _ = self.publicado()
        with open(os.path.join(self.site, "sw.js"), "rb") as f:
            antes = f.read()
        # Publishing again (a second make web) and a newer date alone change nothing.
        os.utime(os.path.join(self.site, "cromavel.wasm"))
        self.assertEqual(self.publicado()[0], versao)
        with open(os.path.join(self.site, "sw.js"), "rb") as f:
            self.assertEqual(f.read(), antes)
        vistas = {versao}
        for arquivo in ("index.html", "cromavel.wasm", "images/en/fundo1.jpg", "fonts/times.ttf"):
            with self.subTest(arquivo=arquivo):
                with open(os.path.join(self.site, arquivo), "ab") as f:
                    f.write(b" ")
                nova, _ = self.publicado()
                self.assertNotIn(nova, vistas)
                vistas.add(nova)
        with self.subTest("a file renamed"):
            os.rename(os.path.join(self.site, "sounds", "azul.ogg"),
                      os.path.join(self.site, "sounds", "verde.ogg"))
            self.assertNotIn(self.publicado()[0], vistas)

    def test_uma_pagina_que_nao_leva_ao_app_eh_recusada(self):
        casos = [
            ('<link rel="manifest" href="manifest.webmanifest">', "", "manifest"),
            ('<script src="registra.js"></script>', "", "registra.js"),
            ('content="#10143a"', 'content="#ffffff"', "theme-color"),
        ]
        for trecho, troca, nomeado in casos:
            with self.subTest(falta=nomeado):
                escreve(os.path.join(self.site, "index.html"), PAGINA.replace(trecho, troca))
                codigo, erro = self.roda()
                self.assertEqual(codigo, 1)
                self.assertIn(nomeado, erro)
                self.assertFalse(os.path.exists(os.path.join(self.site, "sw.js")))

    def test_sem_os_icones_do_gerador_falha_e_diz_qual(self):
        os.remove(os.path.join(self.icones, "512x512", "apps", "cromavel-mascaravel.png"))
        codigo, erro = self.roda()
        self.assertEqual(codigo, 1)
        self.assertIn("512x512/apps/cromavel-mascaravel.png", erro)

    def test_tudo_relativo_para_servir_de_qualquer_caminho(self):
        self.publicado()
        with open(os.path.join(self.site, "manifest.webmanifest"), encoding="utf-8") as f:
            manifesto = json.load(f)
        self.assertEqual(manifesto["start_url"], "./")
        self.assertEqual(manifesto["scope"], "./")
        self.assertEqual(manifesto["display"], "standalone")
        self.assertEqual(manifesto["orientation"], "landscape")
        for icone in manifesto["icons"]:
            self.assertFalse(re.match(r"^(/|[a-z]+:)", icone["src"]), icone["src"])
            largura, altura = (int(n) for n in icone["sizes"].split("x"))
            self.assertEqual(tamanho_png(os.path.join(self.site, icone["src"])), (largura, altura))
        self.assertIn("maskable", {i["purpose"] for i in manifesto["icons"]})
        _, lista = le_trabalhador(self.site)
        for arquivo, _ in lista:
            self.assertFalse(arquivo.startswith("/") or ".." in arquivo.split("/"), arquivo)


class IconesDoGerador(unittest.TestCase):
    """The generator draws every icon the manifest names, at its size."""

    def test_cada_icone_do_manifesto_no_seu_tamanho(self):
        if not ARGS.icones:
            self.skipTest("no icons folder given")
        with open(os.path.join(ARGS.fonte, "web", "pwa", "manifest.webmanifest"), encoding="utf-8") as f:
            manifesto = json.load(f)
        for icone in manifesto["icons"]:
            with self.subTest(icone=icone["src"]):
                largura, altura = (int(n) for n in icone["sizes"].split("x"))
                origem = publica.ORIGEM_ICONE[icone["purpose"]] % (largura, altura)
                self.assertEqual(tamanho_png(os.path.join(ARGS.icones, origem)), (largura, altura))


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--fonte", required=True, help="the source tree")
    p.add_argument("--icones", help="the native build's icons folder")
    ARGS, resto = p.parse_known_args()
    sys.path.insert(0, os.path.join(ARGS.fonte, "web", "pwa"))
    publica = importlib.import_module("publica")
    unittest.main(argv=[sys.argv[0]] + resto)
