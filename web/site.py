#!/usr/bin/env python3
"""Lays out the browser edition's site from the native build's data.

    site.py lista DADOS WEB          the sounds encoded into WEB/mp3/, and the
                                     data list the game's JS side reads
                                     (WEB/lista.js)
    site.py site DADOS WEB SITE      the whole site: page, game (WEB/cmake/),
                                     data

The pictures, the catalogs and the font go as they are (the font's licence
beside it); each sound goes as an MP3 (lame), with what the page needs to
play exactly the file's own samples: their count and rate, and the delay
the encoder put ahead of them.
"""
import json
import os
import shutil
import struct
import subprocess
import sys
import wave

RAIZ = os.path.dirname(os.path.abspath(__file__))
ORIGINAL = 'pt'
# What the menu shows and plays: fetched as the page starts.
MENU = ['images/icon.png', 'images/fundo1.jpg', 'images/novoJogo.png', 'images/regras.png',
        'images/sair.png', 'images/reiniciarrecorde.png', 'sounds/fundo1.wav']
LICENCA = '/usr/share/doc/fonts-liberation/copyright'


def arquivos(dados):
    """The data files under DADOS the game may open, as relative paths."""
    saida = []
    for pasta in ('images', 'fonts', 'sounds', 'locale'):
        for raiz, _, nomes in os.walk(os.path.join(dados, pasta)):
            for nome in nomes:
                saida.append(os.path.relpath(os.path.join(raiz, nome), dados))
    return sorted(saida)


def mp3(caminho):
    return caminho[:-len('.wav')] + '.mp3'


def atraso_do_codificador(dados):
    """The encoder's delay in samples, from the LAME tag of an MP3's first frame."""
    for marca in (b'Xing', b'Info'):
        onde = dados.find(marca, 0, 4096)
        if onde < 0:
            continue
        bandeiras = struct.unpack('>I', dados[onde + 4:onde + 8])[0]
        p = onde + 8
        p += 4 if bandeiras & 1 else 0
        p += 4 if bandeiras & 2 else 0
        p += 100 if bandeiras & 4 else 0
        p += 4 if bandeiras & 8 else 0
        if dados[p:p + 4] != b'LAME':
            break
        a, b, _ = dados[p + 21:p + 24]
        return (a << 4) | (b >> 4)
    return 576  # lame's own, when it wrote no tag


def codifica(origem, destino):
    subprocess.run(['lame', '--quiet', '--noreplaygain', '-V', '4', origem, destino], check=True)
    with open(destino, 'rb') as f:
        return atraso_do_codificador(f.read())


def lista(dados, web):
    nomes = arquivos(dados)
    sons = {}
    for nome in nomes:
        if not nome.endswith('.wav'):
            continue
        with wave.open(os.path.join(dados, nome)) as w:
            quadros, taxa = w.getnframes(), w.getframerate()
        destino = os.path.join(web, 'mp3', mp3(nome))
        os.makedirs(os.path.dirname(destino), exist_ok=True)
        atraso = codifica(os.path.join(dados, nome), destino)
        sons[nome] = {'arquivo': mp3(nome), 'quadros': quadros, 'taxa': taxa, 'atraso': atraso}
    idiomas = sorted(n.split('/')[1] for n in nomes if n.endswith('/LC_MESSAGES/cromavel.mo'))
    if ORIGINAL not in idiomas:
        idiomas.append(ORIGINAL)
    conteudo = {'arquivos': nomes, 'sons': sons, 'idiomas': idiomas, 'original': ORIGINAL,
                'menu': MENU}
    with open(os.path.join(web, 'lista.js'), 'w', encoding='utf-8') as f:
        f.write('// Written by web/site.py: the data the site holds.\n')
        f.write('Camada.dados.registra(%s);\n' % json.dumps(conteudo, sort_keys=True))


def site(dados, web, destino):
    os.makedirs(destino, exist_ok=True)
    for nome in ('index.html', 'pagina.css', 'pagina.js'):
        shutil.copyfile(os.path.join(RAIZ, 'pagina', nome), os.path.join(destino, nome))
    for nome in ('cromavel.js', 'cromavel.wasm'):
        shutil.copyfile(os.path.join(web, 'cmake', nome), os.path.join(destino, nome))
    for nome in arquivos(dados):
        origem = os.path.join(dados, nome)
        if nome.endswith('.wav'):
            nome = mp3(nome)
            origem = os.path.join(web, 'mp3', nome)
        alvo = os.path.join(destino, nome)
        os.makedirs(os.path.dirname(alvo), exist_ok=True)
        shutil.copyfile(origem, alvo)  # the font's link followed
    shutil.copyfile(LICENCA, os.path.join(destino, 'fonts', 'LICENSE'))


def main(argv):
    if len(argv) == 4 and argv[1] == 'lista':
        lista(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == 'site':
        site(argv[2], argv[3], argv[4])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main(sys.argv)
