#!/usr/bin/env python3
"""Serves the browser edition (build-web/site) on 127.0.0.1, as a static
host would: the right types, gzip for what hosts compress, validators for
revalidation, and headers that let the service worker decide what is kept.

    python3 web/servidor.py [--pasta build-web/site] [--porta N] [--base /sub/path/]

Prints the address it serves at as its first line. --porta 0 takes a free
port; without --porta, 8000 if it is free, else a free one. --base serves
the site under a sub-path, as a host serving many sites does.

As a module: `with Servidor(pasta, porta=0) as s: s.endereco`.
"""
import argparse
import email.utils
import gzip
import hashlib
import http.server
import os
import sys
import threading
import urllib.parse

# The site's own kinds of file (the rest is application/octet-stream).
TIPOS = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".txt": "text/plain; charset=utf-8",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".jpg": "image/jpeg",
    ".jpeg": "image/jpeg",
    ".webp": "image/webp",
    ".ico": "image/x-icon",
    ".ttf": "font/ttf",
    ".otf": "font/otf",
    ".woff2": "font/woff2",
    ".wav": "audio/wav",
    ".ogg": "audio/ogg",
    ".oga": "audio/ogg",
    ".opus": "audio/ogg",
    ".mp3": "audio/mpeg",
    ".m4a": "audio/mp4",
    ".aac": "audio/aac",
    ".weba": "audio/webm",
    ".webm": "audio/webm",
}
# What common static hosts gzip: text, scripts, wasm and fonts; pictures and
# compressed sounds travel as they are.
COMPRIMIDOS = ("text/", "application/javascript", "application/json",
               "application/manifest+json", "application/wasm", "image/svg+xml",
               "font/ttf", "font/otf")
# The files are not named by their contents, so every response is
# revalidated (a 304 when unchanged); the service worker keeps the copy that
# plays offline. The worker's own script must never be taken from a cache.
SEMPRE_REVALIDA = "no-cache"
PORTA_PADRAO = 8000


def tipo_de(caminho):
    return TIPOS.get(os.path.splitext(caminho)[1].lower(), "application/octet-stream")


def comprimido(tipo):
    return tipo.startswith(COMPRIMIDOS)


class Arquivos:
    """The files' bodies, validators and gzip, read again whenever a
    file's size or time changes (a rebuild while serving)."""

    def __init__(self):
        self._lock = threading.Lock()
        self._vistos = {}

    def le(self, caminho):
        st = os.stat(caminho)
        chave = (st.st_size, st.st_mtime_ns)
        with self._lock:
            visto = self._vistos.get(caminho)
            if visto and visto[0] == chave:
                return visto[1]
        with open(caminho, "rb") as f:
            corpo = f.read()
        tipo = tipo_de(caminho)
        item = {
            "corpo": corpo,
            "tipo": tipo,
            "etag": '"%s"' % hashlib.sha256(corpo).hexdigest()[:32],
            "data": email.utils.formatdate(st.st_mtime, usegmt=True),
            "gzip": gzip.compress(corpo, 6, mtime=0) if comprimido(tipo) else None,
        }
        with self._lock:
            self._vistos[caminho] = (chave, item)
        return item


class Pedido(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "cromavel-servidor"
    sys_version = ""

    def log_message(self, formato, *args):
        if self.server.registra:
            super().log_message(formato, *args)

    def do_GET(self):
        self.responde(com_corpo=True)

    def do_HEAD(self):
        self.responde(com_corpo=False)

    def vazio(self, codigo, cabecalhos=()):
        self.send_response(codigo)
        for nome, valor in cabecalhos:
            self.send_header(nome, valor)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def arquivo(self):
        """The file the path names, or None: only inside the site, only
        under the base, a folder by its index.html."""
        caminho = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        base = self.server.base
        if caminho + "/" == base:
            return None, base
        if not caminho.startswith(base):
            return None, None
        relativo = caminho[len(base):]
        raiz = os.path.realpath(self.server.pasta)
        alvo = os.path.realpath(os.path.join(raiz, relativo))
        if alvo != raiz and not alvo.startswith(raiz + os.sep):
            return None, None
        if os.path.isdir(alvo):
            if caminho and not caminho.endswith("/"):
                return None, caminho + "/"
            alvo = os.path.join(alvo, "index.html")
        return (alvo if os.path.isfile(alvo) else None), None

    def responde(self, com_corpo):
        alvo, redireciona = self.arquivo()
        if redireciona:
            self.vazio(301, [("Location", redireciona)])
            return
        if not alvo:
            self.vazio(404)
            return
        item = self.server.arquivos.le(alvo)
        cabecalhos = [("ETag", item["etag"]), ("Last-Modified", item["data"]),
                      ("Cache-Control", SEMPRE_REVALIDA)]
        if item["gzip"] is not None:
            cabecalhos.append(("Vary", "Accept-Encoding"))
        pedidas = [e.strip() for e in self.headers.get("If-None-Match", "").split(",")]
        if item["etag"] in pedidas or "*" in pedidas:
            self.vazio(304, cabecalhos)
            return
        corpo = item["corpo"]
        aceitas = [e.split(";")[0].strip() for e in self.headers.get("Accept-Encoding", "").split(",")]
        if item["gzip"] is not None and "gzip" in aceitas:
            corpo = item["gzip"]
            cabecalhos.append(("Content-Encoding", "gzip"))
        self.send_response(200)
        self.send_header("Content-Type", item["tipo"])
        for nome, valor in cabecalhos:
            self.send_header(nome, valor)
        self.send_header("Content-Length", str(len(corpo)))
        self.end_headers()
        if com_corpo:
            self.wfile.write(corpo)


class Servidor:
    """The site served from a thread of its own, on 127.0.0.1 only."""

    def __init__(self, pasta, porta=0, base="/", registra=False):
        if not base.startswith("/") or not base.endswith("/"):
            raise ValueError("the base path must start and end with /: %r" % base)
        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", porta), Pedido)
        self.http.daemon_threads = True
        self.http.pasta = pasta
        self.http.base = base
        self.http.registra = registra
        self.http.arquivos = Arquivos()
        self._fio = None

    @property
    def endereco(self):
        host, porta = self.http.server_address[:2]
        return "http://%s:%d%s" % (host, porta, self.http.base)

    def inicia(self):
        # A short poll: para() returns that much sooner.
        self._fio = threading.Thread(target=self.http.serve_forever, args=(0.05,), daemon=True)
        self._fio.start()
        return self

    def para(self):
        self.http.shutdown()
        self.http.server_close()
        if self._fio:
            self._fio.join()

    def __enter__(self):
        return self.inicia()

    def __exit__(self, *excecao):
        self.para()


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--pasta", default=os.path.join("build-web", "site"),
                   help="the site's folder (default: build-web/site)")
    p.add_argument("--porta", type=int, default=None, help="the port; 0 for a free one")
    p.add_argument("--base", default="/", help="the sub-path the site is served under")
    p.add_argument("--registra", action="store_true", help="print every request on stderr")
    a = p.parse_args(argv)
    if not os.path.isfile(os.path.join(a.pasta, "index.html")):
        print("servidor: no site in %s (make web builds it)" % a.pasta, file=sys.stderr)
        return 1
    try:
        servidor = Servidor(a.pasta, PORTA_PADRAO if a.porta is None else a.porta, a.base, a.registra)
    except OSError as e:
        if a.porta is not None:
            print("servidor: cannot serve on port %d: %s" % (a.porta, e.strerror), file=sys.stderr)
            return 1
        servidor = Servidor(a.pasta, 0, a.base, a.registra)
    except ValueError as e:
        print("servidor: %s" % e, file=sys.stderr)
        return 2
    print(servidor.endereco, flush=True)
    try:
        servidor.http.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        servidor.http.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
