#!/usr/bin/env python3
"""The web build's last step: makes build-web/site an installable app.

Over the site the build wrote, it adds the app's manifest, its icons (drawn
by the generator into the native build's icons folder) and registra.js,
then writes sw.js with every file of the site, the SHA-256 of each, and the
release's version: a hash of all of them, so that any change to any file
makes a new release and the same files always make the same one.

    python3 web/pwa/publica.py build-web/site --icones build/icones
"""
import argparse
import base64
import hashlib
import json
import os
import re
import shutil
import sys

AQUI = os.path.dirname(os.path.abspath(__file__))
MANIFESTO = "manifest.webmanifest"
TRABALHADOR = "sw.js"
REGISTRO = "registra.js"
# Where the generator draws each icon the manifest names, by its size and
# purpose, under the icons folder (the hicolor theme's layout).
ORIGEM_ICONE = {"any": "%dx%d/apps/cromavel.png", "maskable": "%dx%d/apps/cromavel-mascaravel.png"}


class Falha(Exception):
    """A site that cannot be published, with the reason."""


def le(caminho):
    with open(caminho, "rb") as f:
        return f.read()


def arquivos_do_site(site):
    """Every file of the site but the worker itself, by its path from the
    site's root with forward slashes, sorted."""
    lista = []
    for pasta, subpastas, nomes in os.walk(site, followlinks=True):
        subpastas.sort()
        for nome in nomes:
            relativo = os.path.relpath(os.path.join(pasta, nome), site).replace(os.sep, "/")
            if relativo != TRABALHADOR:
                lista.append(relativo)
    return sorted(lista)


def integridade(conteudo):
    """The file's hash as fetch() checks it (Subresource Integrity)."""
    return "sha256-" + base64.b64encode(hashlib.sha256(conteudo).digest()).decode("ascii")


def versao(entradas):
    """The release's version from every file's name and hash."""
    h = hashlib.sha256()
    for arquivo, hash_ in entradas:
        h.update(arquivo.encode("utf-8") + b"\0" + hash_.encode("ascii") + b"\n")
    return h.hexdigest()[:16]


def copia_icones(site, icones, manifesto):
    for icone in manifesto["icons"]:
        largura, altura = (int(n) for n in icone["sizes"].split("x"))
        origem = os.path.join(icones, ORIGEM_ICONE[icone["purpose"]] % (largura, altura))
        if not os.path.isfile(origem):
            raise Falha("no icon %s (the native build draws them: make build)" % origem)
        destino = os.path.join(site, icone["src"])
        os.makedirs(os.path.dirname(destino), exist_ok=True)
        shutil.copyfile(origem, destino)


def confere_pagina(site, manifesto):
    """The page must lead the browser to the manifest and the worker, and
    show the manifest's colour while it loads."""
    caminho = os.path.join(site, "index.html")
    if not os.path.isfile(caminho):
        raise Falha("no index.html in %s" % site)
    pagina = le(caminho).decode("utf-8")
    exigidos = [
        (r'<link\b[^>]*\brel="manifest"[^>]*\bhref="%s"' % re.escape(MANIFESTO),
         '<link rel="manifest" href="%s">' % MANIFESTO),
        (r'<script\b[^>]*\bsrc="%s"' % re.escape(REGISTRO), '<script src="%s">' % REGISTRO),
        (r'<meta\b[^>]*\bname="theme-color"[^>]*\bcontent="%s"' % re.escape(manifesto["theme_color"]),
         '<meta name="theme-color" content="%s">' % manifesto["theme_color"]),
    ]
    for padrao, exemplo in exigidos:
        if not re.search(padrao, pagina, re.IGNORECASE):
            raise Falha("index.html lacks %s" % exemplo)


def escreve_trabalhador(site, entradas, versao_):
    modelo = le(os.path.join(AQUI, TRABALHADOR)).decode("utf-8")
    lista = "[\n" + ",\n".join("  %s" % json.dumps(list(e)) for e in entradas) + "\n]"
    for marca, valor in (("'@VERSAO@'", json.dumps(versao_)),
                         ("[['@ARQUIVO@', '@INTEGRIDADE@']]", lista)):
        if modelo.count(marca) != 1:
            raise Falha("%s: the mark %s is not there once" % (TRABALHADOR, marca))
        modelo = modelo.replace(marca, valor)
    with open(os.path.join(site, TRABALHADOR), "w", encoding="utf-8") as f:
        f.write(modelo)


def publica(site, icones):
    """Publishes the site in place; returns (version, files, bytes)."""
    if not os.path.isdir(site):
        raise Falha("no site folder %s" % site)
    with open(os.path.join(AQUI, MANIFESTO), encoding="utf-8") as f:
        manifesto = json.load(f)
    confere_pagina(site, manifesto)
    shutil.copyfile(os.path.join(AQUI, MANIFESTO), os.path.join(site, MANIFESTO))
    shutil.copyfile(os.path.join(AQUI, REGISTRO), os.path.join(site, REGISTRO))
    copia_icones(site, icones, manifesto)
    entradas, total = [], 0
    for arquivo in arquivos_do_site(site):
        conteudo = le(os.path.join(site, arquivo))
        total += len(conteudo)
        entradas.append((arquivo, integridade(conteudo)))
    v = versao(entradas)
    escreve_trabalhador(site, entradas, v)
    return v, len(entradas), total


def main(argv=None):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("site", help="the site folder the web build wrote (build-web/site)")
    p.add_argument("--icones", required=True, help="the native build's icons folder (build/icones)")
    a = p.parse_args(argv)
    try:
        v, n, total = publica(a.site, a.icones)
    except (Falha, OSError, ValueError, KeyError) as e:
        print("publica: %s" % e, file=sys.stderr)
        return 1
    print("publica: release %s, %d files, %.1f KB kept offline" % (v, n, total / 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main())
