"""The site's local server (web/servidor.py), over a small site: the types
and the gzip a static host gives each kind of file, revalidation, the paths
it answers (and those outside the site it does not), a sub-path, and the
command's first line."""

import argparse
import gzip
import http.client
import importlib
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ARGS = None
servidor = None

# Each kind of file the site holds: its type, and whether it travels gzipped.
ARQUIVOS = {
    "index.html": (b"<!doctype html><canvas id=tela></canvas>" * 20, "text/html; charset=utf-8", True),
    "cromavel.js": (b"var Module = {};\n" * 200, "text/javascript; charset=utf-8", True),
    "cromavel.wasm": (b"\0asm\1\0\0\0" + bytes(4000), "application/wasm", True),
    "sw.js": (b"'use strict';\n" * 50, "text/javascript; charset=utf-8", True),
    "manifest.webmanifest": (b'{"name": "CROMAVEL", "icons": [%s]}' % b", ".join([b'{"src": "x.png"}'] * 20),
                             "application/manifest+json", True),
    "fonts/times.ttf": (b"\0\1\0\0" + bytes(3000), "font/ttf", True),
    "images/fundo1.jpg": (b"\xff\xd8\xff" + bytes(3000), "image/jpeg", False),
    "icones/cromavel-192.png": (b"\x89PNG" + bytes(3000), "image/png", False),
    "sounds/azul.ogg": (b"OggS" + bytes(3000), "audio/ogg", False),
    "locale/en/LC_MESSAGES/cromavel.mo": (b"\xde\x12\x04\x95" + bytes(300), "application/octet-stream", False),
}


def escreve(caminho, conteudo):
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, "wb") as f:
        f.write(conteudo)


class ComSite(unittest.TestCase):
    base = "/"

    def setUp(self):
        self.pasta = tempfile.mkdtemp(prefix="cromavel-servidor-")
        self.addCleanup(shutil.rmtree, self.pasta)
        self.site = os.path.join(self.pasta, "site")
        for nome, (conteudo, _, _) in ARQUIVOS.items():
            escreve(os.path.join(self.site, nome), conteudo)
        escreve(os.path.join(self.pasta, "segredo.txt"), b"outside the site")
        self.servidor = servidor.Servidor(self.site, 0, self.base).inicia()
        self.addCleanup(self.servidor.para)

    def confere_caminhos(self, casos):
        """Each (path, status, redirect target or None)."""
        for caminho, esperado, destino in casos:
            with self.subTest(caminho=caminho):
                status, h, corpo = self.pede(caminho)
                self.assertEqual(status, esperado)
                self.assertEqual(h["Location"], destino)
                self.assertNotIn(b"outside the site", corpo)

    def pede(self, caminho, **cabecalhos):
        """(status, headers, body as it travelled)."""
        host, porta = self.servidor.http.server_address[:2]
        c = http.client.HTTPConnection(host, porta, timeout=10)
        self.addCleanup(c.close)
        c.request("GET", caminho, headers=cabecalhos)
        r = c.getresponse()
        return r.status, r.headers, r.read()


class Servidor(ComSite):

    def test_so_em_127_0_0_1(self):
        self.assertEqual(self.servidor.http.server_address[0], "127.0.0.1")
        self.assertTrue(self.servidor.endereco.startswith("http://127.0.0.1:"))

    def test_cada_tipo_de_arquivo_com_seu_tipo_e_gzip_onde_os_hosts_comprimem(self):
        for nome, (conteudo, tipo, comprime) in ARQUIVOS.items():
            with self.subTest(arquivo=nome):
                status, h, corpo = self.pede("/" + nome, **{"Accept-Encoding": "gzip, br"})
                self.assertEqual(status, 200)
                self.assertEqual(h["Content-Type"], tipo)
                self.assertEqual(int(h["Content-Length"]), len(corpo))
                if comprime:
                    self.assertEqual(h["Content-Encoding"], "gzip")
                    self.assertEqual(h["Vary"], "Accept-Encoding")
                    self.assertLess(len(corpo), len(conteudo))
                    corpo = gzip.decompress(corpo)
                else:
                    self.assertIsNone(h["Content-Encoding"])
                self.assertEqual(corpo, conteudo)

    def test_sem_gzip_para_quem_nao_o_aceita(self):
        for aceita in ({}, {"Accept-Encoding": "identity"}, {"Accept-Encoding": "br"}):
            with self.subTest(aceita=aceita):
                status, h, corpo = self.pede("/cromavel.wasm", **aceita)
                self.assertIsNone(h["Content-Encoding"])
                self.assertEqual(corpo, ARQUIVOS["cromavel.wasm"][0])

    def test_revalida_sempre_e_responde_304_enquanto_nada_muda(self):
        for nome in ("sw.js", "index.html", "cromavel.wasm"):
            with self.subTest(arquivo=nome):
                _, h, _ = self.pede("/" + nome)
                self.assertEqual(h["Cache-Control"], "no-cache")
                status, h304, corpo = self.pede("/" + nome, **{"If-None-Match": h["ETag"]})
                self.assertEqual((status, corpo), (304, b""))
                self.assertEqual(h304["ETag"], h["ETag"])
        # A rebuild while serving: the new file, under a new validator.
        _, antes, _ = self.pede("/sw.js")
        escreve(os.path.join(self.site, "sw.js"), b"const VERSAO = 'nova';")
        status, depois, corpo = self.pede("/sw.js", **{"If-None-Match": antes["ETag"]})
        self.assertEqual((status, corpo), (200, b"const VERSAO = 'nova';"))
        self.assertNotEqual(depois["ETag"], antes["ETag"])

    def test_caminhos(self):
        self.confere_caminhos([
            ("/", 200, None),
            ("/index.html", 200, None),
            ("/images", 301, "/images/"),
            ("/nada.js", 404, None),
            ("/../segredo.txt", 404, None),
            ("/images/%2e%2e/%2e%2e/segredo.txt", 404, None),
            ("//" + os.path.join(self.pasta, "segredo.txt").lstrip("/"), 404, None),
        ])


class SobUmCaminho(ComSite):
    base = "/jogos/cromavel/"

    def test_o_site_sob_o_caminho_e_nada_fora_dele(self):
        self.confere_caminhos([
            ("/jogos/cromavel/", 200, None),
            ("/jogos/cromavel/cromavel.wasm", 200, None),
            ("/jogos/cromavel", 301, "/jogos/cromavel/"),
            ("/", 404, None),
            ("/cromavel.wasm", 404, None),
        ])
        self.assertTrue(self.servidor.endereco.endswith(":%d/jogos/cromavel/"
                                                        % self.servidor.http.server_address[1]))


class Comando(ComSite):

    def executa(self, *args):
        return subprocess.Popen([sys.executable, os.path.join(ARGS.fonte, "web", "servidor.py")] + list(args),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_porta_0_diz_o_endereco_na_primeira_linha_e_serve_nele(self):
        p = self.executa("--pasta", self.site, "--porta", "0")
        self.addCleanup(p.communicate, timeout=10)
        self.addCleanup(p.kill)
        endereco = p.stdout.readline().strip()
        self.assertRegex(endereco, r"^http://127\.0\.0\.1:\d+/$")
        porta = int(endereco.rsplit(":", 1)[1].rstrip("/"))
        c = http.client.HTTPConnection("127.0.0.1", porta, timeout=10)
        self.addCleanup(c.close)
        c.request("GET", "/manifest.webmanifest")
        self.assertEqual(c.getresponse().read(), ARQUIVOS["manifest.webmanifest"][0])

    def test_sem_site_diz_como_fazelo(self):
        p = self.executa("--pasta", os.path.join(self.pasta, "nenhum"), "--porta", "0")
        saida, erro = p.communicate(timeout=10)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(saida, "")
        self.assertIn("make web", erro)


if __name__ == "__main__":
    p = argparse.ArgumentParser()
    p.add_argument("--fonte", required=True, help="the source tree")
    ARGS, resto = p.parse_known_args()
    sys.path.insert(0, os.path.join(ARGS.fonte, "web"))
    servidor = importlib.import_module("servidor")
    unittest.main(argv=[sys.argv[0]] + resto)
