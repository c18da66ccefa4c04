#!/usr/bin/env python3
"""Benchmark: what the real game costs while it waits, and how soon a click
shows. Runs the built game under the end-to-end rig (its own Xvfb and
PulseAudio) and prints one table; it asserts nothing.

    python3 bench/ocioso.py [--jogo build/run/cromavel] [--segundos 5]
"""

import argparse
import os
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "e2e"))

import rig    # noqa: E402
import telas  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


def cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / TICKS  # utime + stime


def pico_memoria_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for linha in f:
            if linha.startswith("VmHWM:"):
                return int(linha.split()[1])
    return 0


def mede(r, nome, segundos, linhas):
    pid = r.program_proc.pid
    inicio, t0 = cpu(pid), time.monotonic()
    time.sleep(segundos)
    uso = (cpu(pid) - inicio) / (time.monotonic() - t0)
    linhas.append((nome, "%.1f%% of one core" % (100 * uso)))


def main():
    args = argparse.ArgumentParser()
    raiz = os.path.join(AQUI, "..", "build", "run")
    args.add_argument("--jogo", default=os.path.join(raiz, "cromavel"))
    args.add_argument("--dados", default=raiz)
    args.add_argument("--segundos", type=float, default=5.0)
    a = args.parse_args()

    linhas = []
    with rig.Rig(a.jogo, a.dados, record="0") as r:
        r.wait_for(telas.menu(r), 30, "the menu")
        mede(r, "menu, waiting (music playing)", a.segundos, linhas)

        r.click(200, 380)
        r.wait_for(telas.regras(r), 10, "the rules")
        mede(r, "rules screen, waiting", a.segundos, linhas)
        r.click(700, 570)
        r.wait_for(telas.menu(r), 10, "the menu")

        r.click(200, 300)
        r.wait_for(telas.dificuldade(r), 10, "the difficulty screen")
        mede(r, "difficulty screen, waiting", a.segundos, linhas)

        r.click(200, 285)  # easy: one colour lit 0.8 s, then dark 0.8 s
        luzes = telas.Lights(r)
        vistos = telas.watch(r, luzes, lambda s: len(s) > 1 and s[-2] and not s[-1], 60,
                             "the first playback")
        cor = next(iter(vistos[-2]))
        time.sleep(1.0)  # the playback's dark pause, then the wait for a press
        mede(r, "game, waiting for a press", a.segundos, linhas)

        pad = telas.PADS[cor]
        clique = time.monotonic()
        r.click(*pad.centre)
        tiros = 0
        while cor not in luzes.lit(r.screenshot()):
            tiros += 1
        # Bounded by the tools: starting xdotool and taking a screenshot.
        linhas.append(("click to a screenshot showing the pad lit",
                       "%.0f ms (%d unlit screenshots first)" % (1000 * (time.monotonic() - clique), tiros)))
        t = time.monotonic()
        r.screenshot()
        linhas.append(("one screenshot takes", "%.0f ms" % (1000 * (time.monotonic() - t))))
        linhas.append(("peak resident memory", "%d MiB" % (pico_memoria_kb(r.program_proc.pid) // 1024)))

    largura = max(len(n) for n, _ in linhas)
    for nome, valor in linhas:
        print("%-*s  %s" % (largura, nome, valor))


if __name__ == "__main__":
    main()
