#!/usr/bin/env python3
"""Benchmark: a game on a slow disk. The real game runs with every fsync
made slower by tests/e2e/disco_de_rede.cpp (preloaded), as on a busy
network home, and a quick player scores only new records: each press at
the hard pace, the next one as soon as the last light has gone out. Prints,
for the plain disk and the slow one: release to lit pad, release to the
new score shown. After the last point the back button leaves the game, and
the record file must hold that point once the menu shows. It asserts
nothing else.

    python3 bench/recorde_lento.py --jogo build/run/cromavel --dados build/run \
        --disco build/tests/e2e/libdisco_de_rede.so
"""

import argparse
import os
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "e2e"))

import rig  # noqa: E402
import telas  # noqa: E402
from comparacao import Luzes, assiste, percentil  # noqa: E402
from sonda import Sonda  # noqa: E402

PRAZO = 30.0
NIVEL = 2  # the hard pace: the quickest player


def pressiona(sonda, luzes, cores):
    """Presses `cores` in turn, each as soon as the last light went out
    (and a moment more, as the game makes its next queue after the light).
    Returns (release to lit, release to the new score shown) per press."""
    placar = sonda.rgb(*telas.VALOR_PONTOS)
    soltos, acesos, mostrados = [], [], []

    def olha_placar():
        nonlocal placar
        agora = sonda.rgb(*telas.VALOR_PONTOS)
        if agora != placar:
            placar = agora
            mostrados.append(time.monotonic())

    def ate(cond, oque):
        limite = time.monotonic() + PRAZO
        while True:
            t = time.monotonic()
            olha_placar()
            if cond():
                return t
            if t >= limite:
                raise rig.RigError("timed out after %.0f s waiting for %s" % (PRAZO, oque))

    for cor in cores:
        soltos.append(sonda.clica(*telas.PADS[cor].centre))
        acesos.append(ate(lambda: luzes.aceso(cor), "the pressed pad to light"))
        ate(lambda: not luzes.aceso(cor), "the pressed pad to go out")
        time.sleep(0.05)
    ate(lambda: len(mostrados) >= len(soltos), "the last score")
    return [(a - s, m - s) for s, a, m in zip(soltos, acesos, mostrados)]


def mede(args, atraso_ms):
    env = {"LD_PRELOAD": os.path.abspath(args.disco), "DISCO_FSYNC_MS": str(atraso_ms)}
    with rig.Rig(os.path.abspath(args.jogo), args.dados, record="0", env=env) as r, \
            Sonda(r.tela.display) as sonda:
        menu = telas.menu(r)
        r.wait_for(menu, PRAZO, "the menu")
        luzes = Luzes(r, sonda)
        r.click(*telas.inside(telas.NOVO_JOGO))
        r.wait_for(telas.dificuldade(r), PRAZO, "the difficulty choice")
        r.click(*telas.inside((telas.FACIL, telas.MEDIO, telas.DIFICIL)[NIVEL]))
        r.wait_for(telas.tabuleiro(r), 60, "the board after the countdown")
        tempo = telas.PACES[NIVEL]
        medidas = []
        for rodada in range(1, args.rodadas + 1):
            vistos = assiste(luzes, rodada - rodada // 5, 60, "round %d's playback" % rodada)
            time.sleep(tempo + 0.25)
            medidas += pressiona(sonda, luzes, [c for c, _ in vistos])
        r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, PRAZO, "the menu after the back button")
        guardado = r.record()
        r.click(*telas.inside(telas.SAIR))
        r.wait_exit(PRAZO)
        pontos = sum(n - n // 5 for n in range(1, args.rodadas + 1))
        if guardado != str(pontos):
            raise rig.RigError("the record file holds %r after %d points" % (guardado, pontos))
        return medidas


def main():
    raiz = os.path.join(AQUI, "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jogo", default=os.path.join(raiz, "run", "cromavel"))
    parser.add_argument("--dados", default=os.path.join(raiz, "run"))
    parser.add_argument("--disco", default=os.path.join(raiz, "tests", "e2e",
                                                        "libdisco_de_rede.so"))
    parser.add_argument("--atraso", type=int, default=300, help="ms added to each fsync")
    parser.add_argument("--rodadas", type=int, default=4, help="rounds played, all new records")
    parser.add_argument("--vezes", type=int, default=2, help="games on each disk")
    args = parser.parse_args()

    linhas = [("", "plain disk", "fsync +%d ms" % args.atraso)]
    colunas = []
    for atraso in (0, args.atraso):
        medidas = []
        for _ in range(args.vezes):
            medidas += mede(args, atraso)
        colunas.append(medidas)
    n = len(colunas[0])
    for p in (50, 95):
        linhas.append(("release to lit, p%d (%d presses)" % (p, n),)
                      + tuple("%.0f ms" % (1000 * percentil([a for a, _ in m], p))
                              for m in colunas))
    for p in (50, 95):
        linhas.append(("release to new score shown, p%d" % p,)
                      + tuple("%.0f ms" % (1000 * percentil([s for _, s in m], p))
                              for m in colunas))
    larguras = [max(len(l[i]) for l in linhas) for i in range(3)]
    for l in linhas:
        print("  ".join([l[0].ljust(larguras[0])] + [c.rjust(w) for c, w in zip(l[1:], larguras[1:])]))


if __name__ == "__main__":
    main()
