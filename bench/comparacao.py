#!/usr/bin/env python3
"""Benchmark: the real game beside a floor of our own (bench/piso.cpp: the
same window, one picture, the menu's music looping, a blocking wait), in one
run, each under the end-to-end rig's own Xvfb and PulseAudio. Prints one
table: the game's figure, the floor's, their difference and their ratio.
Absolute figures are noisy on a shared machine; the side-by-side ones are
what to compare between changes. It asserts nothing, and every wait has a
deadline that says what it waited for.

    python3 bench/comparacao.py --jogo build/run/cromavel --piso build/piso --dados build/run

The sound server is ended and started anew at the end of each run, and the
idle CPU read while it is gone and once the new one is up (the floor, plain
Allegro, is left writing to the server that went away).

Start-up is timed from the exec to the first frame that shows the menu (the
floor's picture), read from the X server every millisecond or so; a click's
way to the screen from the release XTEST delivered to the pad seen lit, and
to the ear from that release to where the pad's tone begins in the
recording, put on the same clock (bench/ouvido.py says how, and how
exactly); the loading bar from its picture's first frame to the first frame
without it (the floor has none: its column holds the bar's own sleeps, one
per step).

Then the game again on the displays players have, beside its plain figures:
with a 60 Hz refresh (each flip waits for the next 1/60 s, the stand-in of
tests/e2e/refresco_gl.cpp preloaded), and at scale 2 (a 3840 x 2160 screen
at Xft.dpi 192: the window is 1600 x 1200), one game at each pace.
"""

import argparse
import json
import os
import statistics
import sys
import time

AQUI = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(AQUI, "..", "tests", "e2e"))

import rig  # noqa: E402
import telas  # noqa: E402
from ouvido import Relogio, Tom  # noqa: E402
from sonda import Sonda  # noqa: E402
from tabuleiro import ARQUIVOS, DIFICULDADES, TABULEIRO  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
RODADAS = 4  # rounds played at each pace: 1 + 2 + 3 + 4 presses
JOGOS = 5  # whole games, the paces in turn; then the memory kept is read at the menu
PRAZO = 30.0  # seconds for any one thing to show


def cpu(pid):
    with open("/proc/%d/stat" % pid) as f:
        campos = f.read().rsplit(")", 1)[1].split()
    return (int(campos[11]) + int(campos[12])) / TICKS  # utime + stime, every thread


def memoria_mib(pid, campo):
    """VmRSS (now) or VmHWM (peak) of the process, in MiB."""
    with open("/proc/%d/status" % pid) as f:
        for linha in f:
            if linha.startswith(campo + ":"):
                return int(linha.split()[1]) / 1024.0
    raise rig.RigError("no %s in /proc/%d/status" % (campo, pid))


def uso_ocioso(r, segundos):
    """Share of one core the program used over `segundos` s of waiting."""
    pid = r.program_proc.pid
    inicio, t0 = cpu(pid), time.monotonic()
    time.sleep(segundos)
    return (cpu(pid) - inicio) / (time.monotonic() - t0)


def reinicia_o_som(r, segundos, resultado):
    """The sound server ended and a new one started at the same socket, as
    a desktop restarts it: the share of a core used while it is gone, and
    once the new one has been up for a few seconds."""
    r.end_sound()
    time.sleep(1.0)
    resultado["sem_som"] = uso_ocioso(r, segundos)
    r.restart_sound()
    time.sleep(3.0)
    resultado["reinicio"] = uso_ocioso(r, segundos)


def espera(cond, prazo, oque, visto):
    """The moment (time.monotonic()) right before the look at which cond()
    first held; fails after `prazo` s naming `oque` and visto()."""
    limite = time.monotonic() + prazo
    while True:
        t = time.monotonic()
        if cond():
            return t
        if t >= limite:
            raise rig.RigError("timed out after %.0f s waiting for %s; last seen: %s"
                               % (prazo, oque, visto()))


class Figura:
    """A picture told on the screen by a few patches, read fast: `camadas`
    composed from the files in `dados`, within `tolerancia` per channel."""

    def __init__(self, sonda, dados, camadas, remendos, tolerancia=6.0):
        ref = rig.composite([(os.path.join(dados, f), x, y) for f, x, y in camadas],
                            rig.WIDTH, rig.HEIGHT)
        self.sonda, self.remendos, self.tolerancia = sonda, remendos, tolerancia
        self.esperado = [bytes(b for yy in range(y, y + h) for b in
                               ref.data[3 * (yy * ref.width + x):3 * (yy * ref.width + x + w)])
                         for x, y, w, h in remendos]
        self.pior = None

    def mostra(self):
        pior = 0.0
        for (x, y, w, h), e in zip(self.remendos, self.esperado):
            visto = self.sonda.rgb(x, y, w, h)
            pior = max(pior, sum(abs(a - b) for a, b in zip(visto, e)) / len(e))
        self.pior = pior
        return pior <= self.tolerancia

    def visto(self):
        return "worst patch differs by %s" % self.pior


# ---------------------------------------------------------------- start-up

def primeiro_quadro(programa, dados, camadas, remendos):
    """Starts `programa` under a fresh rig and returns the seconds from its
    exec to the first frame whose `remendos` match `camadas` composed."""
    with rig.Rig([os.path.abspath(programa)], dados, record="0", window=False) as r, \
            Sonda(r.tela.display) as sonda:
        figura = Figura(sonda, dados, camadas, remendos)
        t = espera(figura.mostra, PRAZO, "the first frame of %s" % os.path.basename(programa),
                   figura.visto)
        return t - r.started_at


def mede_inicios(args, resultado):
    """args.inicios starts of each, floor and game in turn, so that a
    machine busy for a while weighs on both alike."""
    remendos = telas.BACKGROUND_PATCHES
    quem = [("piso", args.piso, [(ARQUIVOS["fundo_menu"], 0, 0)], remendos),
            ("jogo", args.jogo, telas.MENU_LAYERS, remendos + [telas.NOVO_JOGO[:2] + (24, 24)])]
    for _ in range(args.inicios):
        for nome, programa, camadas, quais in quem:
            resultado[nome]["inicio"].append(primeiro_quadro(programa, args.dados, camadas, quais))


# ---------------------------------------------------------------- the game

class Luzes:
    """Which pads are lit, read fast: each pad's probe against the halfway
    threshold telas.Lights composes from the game's pictures."""

    def __init__(self, r, sonda):
        self.sonda, self.limiar = sonda, telas.Lights(r).threshold

    def acesos(self):
        return frozenset(c for c, p in telas.PADS.items()
                         if self.sonda.brilho(*p.probe) > self.limiar[c])

    def aceso(self, cor):
        return self.sonda.brilho(*telas.PADS[cor].probe) > self.limiar[cor]


def assiste(luzes, n, prazo, oque):
    """Watches a playback of `n` colours; returns [(colour, moment lit)]."""
    vistos, antes, limite = [], frozenset(), time.monotonic() + prazo
    while True:
        t = time.monotonic()
        agora = luzes.acesos()
        if agora and agora != antes:
            vistos.append((next(iter(agora)), t))
        if len(vistos) == n and not agora:
            return vistos
        if t >= limite:
            raise rig.RigError("timed out after %.0f s watching %s; flashes seen: %s"
                               % (prazo, oque, [c for c, _ in vistos]))
        antes = agora


def aperta(luzes, cor):
    """Clicks pad `cor` once the game waits for it; returns the moment of
    the release and the seconds from it to the pad seen lit, after it has
    gone out again."""
    pad = telas.PADS[cor]
    solto = luzes.sonda.clica(*pad.centre)
    aceso = espera(lambda: luzes.aceso(cor), 5, "the pressed %s pad to light" % pad.nome,
                   lambda: "lit %s" % sorted(luzes.acesos()))
    espera(lambda: not luzes.aceso(cor), 5, "the pressed %s pad to go out" % pad.nome,
           lambda: "lit %s" % sorted(luzes.acesos()))
    return solto, aceso - solto


# ---------------------------------------------------------------- the ear

def ouve(r, relogio, soltos, resultado):
    """For each (release moment, sound file) of `soltos`: the seconds from
    the release to the sound heard, and the clock's uncertainty there, into
    resultado["tom"] and resultado["alinhamento"]; a sound whose beginning
    is not heard within a second counts in resultado["perdidos"]."""
    r.wait_audio(relogio.amostra(soltos[-1][0]) + rig.RATE, PRAZO)
    gravacao, tons = r.audio(), {}
    for (solto, arquivo), seguinte in zip(soltos, soltos[1:] + [(soltos[-1][0] + 1, None)]):
        tom = tons.setdefault(arquivo, Tom(r.path(arquivo)))
        de = relogio.amostra(solto) - rig.RATE // 20
        # Up to the next release: its own sound is not this one.
        ate = min(de + rig.RATE, relogio.amostra(seguinte[0]))
        inicio = tom.inicio(gravacao, de, ate)
        if inicio is None:
            # Its beginning split by a dropout, or later than a second.
            resultado["perdidos"] += 1
            continue
        resultado["tom"].append(relogio.instante(inicio, solto) - solto)
        resultado["alinhamento"].append(relogio.alinhamento(solto))


def carregamento(r, sonda):
    """The loading picture, told by patches clear of its bar of balls."""
    bola = TABULEIRO["bola"]
    y0, y1 = bola["y"] - 8, bola["y"] + 32  # the balls' rows, and some
    remendos = [(x, y, w, h) for x, y, w, h in telas.BACKGROUND_PATCHES
                if y + h <= y0 or y >= y1]
    return Figura(sonda, r.data, [(ARQUIVOS["loading"], 0, 0)], remendos)


def joga(r, luzes, carga, nivel, ocioso, resultado, segundos):
    """One game at pace `nivel`, from the difficulty screen back to the
    menu: RODADAS rounds played right, then the back button during the
    next playback. Adds the loading bar's duration, the presses'
    release-to-lit times and the playback periods to `resultado` (the
    game's figures); with `ocioso`, measures the wait for the first press."""
    tempo = DIFICULDADES[nivel]["tempo"]
    r.click(*telas.inside((telas.FACIL, telas.MEDIO, telas.DIFICIL)[nivel]))
    inicio = espera(carga.mostra, PRAZO, "the loading picture", carga.visto)
    fim = espera(lambda: not carga.mostra(), PRAZO, "the loading picture to give way",
                 carga.visto)
    resultado["carga"].append(fim - inicio)
    r.wait_for(telas.tabuleiro(r), 60, "the board after the countdown")
    for rodada in range(1, RODADAS + 1):
        n = rodada - rodada // 5
        vistos = assiste(luzes, n, 60, "round %d's playback" % rodada)
        resultado["periodos"][nivel] += [b[1] - a[1] for a, b in zip(vistos, vistos[1:])]
        # The playback's last dark pause, then the game waits for a press;
        # a click before that would wait in its queue.
        time.sleep(tempo + 0.25)
        if ocioso and rodada == 1:
            resultado["espera"] = uso_ocioso(r, segundos)
        for cor, _ in vistos:
            solto, aceso = aperta(luzes, cor)
            resultado["clique"].append(aceso)
            resultado["soltos"].append((solto, telas.PADS[cor].som))
            time.sleep(0.2)  # the game makes its new queue after the light
    assiste(luzes, 1, 60, "round %d's first light" % (RODADAS + 1))
    r.click(*telas.inside(telas.VOLTAR))
    r.wait_for(telas.menu(r), PRAZO, "the menu after the back button")


def mede_jogo(args, resultado):
    with rig.Rig(os.path.abspath(args.jogo), args.dados, record="0") as r, \
            Sonda(r.tela.display) as sonda, Relogio(r.recording) as relogio:
        pid = r.program_proc.pid
        menu = telas.menu(r)
        r.wait_for(menu, PRAZO, "the menu")
        resultado["jogo"]["rss"] = memoria_mib(pid, "VmRSS")
        resultado["jogo"]["menu"] = uso_ocioso(r, args.segundos)

        r.click(*telas.inside(telas.REGRAS))
        r.wait_for(telas.regras(r), PRAZO, "the rules")
        resultado["jogo"]["regras"] = uso_ocioso(r, args.segundos)
        r.click(*telas.inside(telas.VOLTAR))
        r.wait_for(menu, PRAZO, "the menu after the rules")

        luzes, carga = Luzes(r, sonda), carregamento(r, sonda)
        for jogo in range(JOGOS):
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), PRAZO, "the difficulty choice")
            if jogo == 0:
                resultado["jogo"]["dificuldade"] = uso_ocioso(r, args.segundos)
            joga(r, luzes, carga, jogo % len(DIFICULDADES), jogo == 0, resultado["jogo"],
                 args.segundos)
        resultado["jogo"]["depois"] = memoria_mib(pid, "VmRSS")
        resultado["jogo"]["pico"] = memoria_mib(pid, "VmHWM")
        ouve(r, relogio, resultado["jogo"]["soltos"], resultado["jogo"])
        reinicia_o_som(r, args.segundos, resultado["jogo"])
        r.click(*telas.inside(telas.SAIR))
        r.wait_exit(PRAZO)


class SondaEscalada(Sonda):
    """A Sonda for a window `n` times the board: patches and clicks in
    board pixels, each patch read whole and sampled in the middle of every
    n x n block."""

    def __init__(self, display, n):
        super().__init__(display)
        self.n = n

    def rgb(self, x, y, w, h):
        n = self.n
        return rig.Image(n * w, n * h, super().rgb(n * x, n * y, n * w, n * h)).sampled(n).data

    def clica(self, x, y, botao=1, pressionado=0.02):
        n = self.n
        return super().clica(n * x + n // 2, n * y + n // 2, botao, pressionado)


def mede_variante(args, resultado, oque, **rig_kw):
    """One game at each pace, as in mede_jogo, on another display (the
    rig's options `rig_kw`): idle CPU at the menu and waiting for a press,
    the loading bar, the playback periods and release to lit."""
    escala = rig_kw.get("scale", 1)
    with rig.Rig(os.path.abspath(args.jogo), args.dados, record="0", **rig_kw) as r, \
            SondaEscalada(r.tela.display, escala) as sonda:
        r.wait_for(telas.menu(r), PRAZO, "the menu")
        resultado["menu"] = uso_ocioso(r, args.segundos)
        luzes, carga = Luzes(r, sonda), carregamento(r, sonda)
        for nivel in range(len(DIFICULDADES)):
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), PRAZO, "the difficulty choice, " + oque)
            joga(r, luzes, carga, nivel, nivel == 0, resultado, args.segundos)
        r.click(*telas.inside(telas.SAIR))
        r.wait_exit(PRAZO)


# ---------------------------------------------------------------- the floor

def mede_piso(args, resultado):
    with rig.Rig(os.path.abspath(args.piso), args.dados) as r, Sonda(r.tela.display) as sonda, \
            Relogio(r.recording) as relogio:
        pid = r.program_proc.pid
        time.sleep(0.5)  # its first frame is up by the time its window is
        resultado["piso"]["rss"] = memoria_mib(pid, "VmRSS")
        ocioso = uso_ocioso(r, args.segundos)
        for tela in ("menu", "regras", "dificuldade", "espera"):
            resultado["piso"][tela] = ocioso
        # The floor lights the green pad's rectangle at one release and puts
        # it out at the next; the first pair only warms the way up.
        pad = telas.PADS[next(c for c, p in telas.PADS.items() if p.nome == "verde")]
        apagado = sonda.brilho(*pad.probe)
        limiar = (apagado + 255) / 2

        def aceso():
            return sonda.brilho(*pad.probe) > limiar

        for vez in range(args.cliques + 1):
            solto = sonda.clica(*pad.centre)
            t = espera(aceso, 5, "the floor's light", lambda: sonda.brilho(*pad.probe))
            if vez:
                resultado["piso"]["clique"].append(t - solto)
                resultado["piso"]["soltos"].append((solto, pad.som))
            sonda.clica(*pad.centre)
            espera(lambda: not aceso(), 5, "the floor's light to go out",
                   lambda: sonda.brilho(*pad.probe))
            time.sleep(0.4)  # its tone (0.28 s) over before the next
        ouve(r, relogio, resultado["piso"]["soltos"], resultado["piso"])
        # Its one screen after all its presses, beside the game's menu after
        # its games.
        resultado["piso"]["depois"] = memoria_mib(pid, "VmRSS")
        resultado["piso"]["pico"] = memoria_mib(pid, "VmHWM")
        reinicia_o_som(r, args.segundos, resultado["piso"])


# ---------------------------------------------------------------- the table

def percentil(valores, p):
    ordenados = sorted(valores)
    return ordenados[min(len(ordenados) - 1, int(round(p / 100.0 * (len(ordenados) - 1))))]


def linha(nome, jogo, piso, unidade, escala=1.0, casas=1):
    """A row: both figures, the game's minus the floor's, and their ratio."""
    f = "%%.%df %%s" % casas
    return (nome, f % (jogo * escala, unidade), f % (piso * escala, unidade),
            ("%+." + str(casas) + "f %s") % ((jogo - piso) * escala, unidade),
            "%.2f" % (jogo / piso) if piso else "-")


def tabela(args, res):
    jogo, piso = res["jogo"], res["piso"]
    linhas = [("", "game", "floor", "game - floor", "game / floor")]
    linhas.append(linha("exec to first frame (median of %d)" % args.inicios,
                        statistics.median(jogo["inicio"]), statistics.median(piso["inicio"]),
                        "ms", 1000, 0))
    nomes = {"menu": "menu, music playing", "regras": "rules", "dificuldade": "difficulty",
             "espera": "waiting for a press"}
    nomes.update(sem_som="menu, sound server gone",
                 reinicio="menu, after the sound server's restart")
    for tela, nome in nomes.items():
        linhas.append(linha("idle CPU, %s (%.0f s)" % (nome, args.segundos), jogo[tela],
                            piso[tela], "% core", 100))
    linhas.append(linha("RSS at the menu", jogo["rss"], piso["rss"], "MiB"))
    linhas.append(linha("peak RSS", jogo["pico"], piso["pico"], "MiB"))
    linhas.append(linha("RSS at the menu after %d games" % JOGOS, jogo["depois"], piso["depois"],
                        "MiB"))
    for p in (50, 95):
        linhas.append(linha("release to lit, p%d (%d | %d presses)"
                            % (p, len(jogo["clique"]), len(piso["clique"])),
                            percentil(jogo["clique"], p), percentil(piso["clique"], p), "ms", 1000))
    bola = TABULEIRO["bola"]
    sonos = (bola["x_final"] - bola["x_inicial"]) * bola["passo"]
    linhas.append(("", "", "sleeps", "", ""))
    linhas.append(linha("loading bar (median of %d)" % len(jogo["carga"]),
                        statistics.median(jogo["carga"]), sonos, "ms", 1000, 0))
    for p in (50, 95):
        linhas.append(linha("release to tone heard, p%d (%d | %d presses)"
                            % (p, len(jogo["tom"]), len(piso["tom"])),
                            percentil(jogo["tom"], p), percentil(piso["tom"], p), "ms", 1000))
    if jogo["perdidos"] or piso["perdidos"]:
        linhas.append(("tones not heard from their beginning", str(jogo["perdidos"]),
                       str(piso["perdidos"]), "", ""))
    linhas.append(linha("release to tone heard, spread p95 - p5",
                        percentil(jogo["tom"], 95) - percentil(jogo["tom"], 5),
                        percentil(piso["tom"], 95) - percentil(piso["tom"], 5), "ms", 1000))
    linhas.append(("", "", "2 x pace", "", ""))
    for nivel, periodos in enumerate(jogo["periodos"]):
        dobro = 2 * DIFICULDADES[nivel]["tempo"]
        mediana = statistics.median(periodos)
        linhas.append(linha("playback period, pace %.1f s (median of %d)"
                            % (DIFICULDADES[nivel]["tempo"], len(periodos)),
                            mediana, dobro, "ms", 1000, 0))
    for nome, v in (("with a 60 Hz refresh", res["60hz"]), ("at scale 2, 1600 x 1200", res["x2"])):
        # The game on that display, beside its plain figures.
        linhas.append((nome, "", "plain", "", ""))
        if "menu" in v:
            linhas.append(linha("idle CPU, menu, music playing (%.0f s)" % args.segundos,
                                v["menu"], jogo["menu"], "% core", 100))
            linhas.append(linha("idle CPU, waiting for a press (%.0f s)" % args.segundos,
                                v["espera"], jogo["espera"], "% core", 100))
        linhas.append(linha("loading bar (median of %d)" % len(v["carga"]),
                            statistics.median(v["carga"]), statistics.median(jogo["carga"]), "ms",
                            1000, 0))
        for p in (50, 95):
            linhas.append(linha("release to lit, p%d (%d presses)" % (p, len(v["clique"])),
                                percentil(v["clique"], p), percentil(jogo["clique"], p), "ms",
                                1000))
        for nivel, periodos in enumerate(v["periodos"]):
            linhas.append(linha("playback period, pace %.1f s (median of %d)"
                                % (DIFICULDADES[nivel]["tempo"], len(periodos)),
                                statistics.median(periodos),
                                statistics.median(jogo["periodos"][nivel]), "ms", 1000, 0))
    larguras = [max(len(l[i]) for l in linhas) for i in range(5)]
    for l in linhas:
        print("  ".join([l[0].ljust(larguras[0])] + [c.rjust(w) for c, w in zip(l[1:], larguras[1:])]))
    incerteza = [a for a in jogo["alinhamento"] + piso["alinhamento"] if a is not None]
    if incerteza:
        print("tone heard: the recording put on the release's clock within %.1f ms (median), "
              "%.1f ms (worst)" % (1000 * statistics.median(incerteza), 1000 * max(incerteza)))


def main():
    raiz = os.path.join(AQUI, "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--jogo", default=os.path.join(raiz, "run", "cromavel"))
    parser.add_argument("--piso", default=os.path.join(raiz, "piso"))
    parser.add_argument("--dados", default=os.path.join(raiz, "run"))
    parser.add_argument("--segundos", type=float, default=10.0, help="each idle window")
    parser.add_argument("--inicios", type=int, default=5, help="starts timed of each")
    parser.add_argument("--cliques", type=int, default=20, help="the floor's presses")
    parser.add_argument("--json", help="also write the game's figures here, for the web's bench")
    parser.add_argument("--refresco", default=os.path.join(raiz, "tests", "e2e", "libgl_60hz.so"),
                        help="the 60 Hz stand-in to preload")
    args = parser.parse_args()

    resultado = {quem: {"inicio": [], "clique": [], "soltos": [], "tom": [], "alinhamento": [],
                        "perdidos": 0} for quem in ("jogo", "piso")}
    for quem in ("jogo", "60hz", "x2"):
        resultado.setdefault(quem, {"clique": [], "soltos": []})
        resultado[quem].update(carga=[], periodos=[[] for _ in DIFICULDADES])
    mede_inicios(args, resultado)
    mede_piso(args, resultado)
    mede_jogo(args, resultado)
    mede_variante(args, resultado["60hz"], "with a 60 Hz refresh", preload=args.refresco)
    mede_variante(args, resultado["x2"], "at scale 2", screen="3840x2160x24",
                  resources="Xft.dpi: 192\n", scale=2)
    tabela(args, resultado)
    if args.json:
        jogo = resultado["jogo"]
        with open(args.json, "w") as f:
            json.dump({"clique": jogo["clique"], "tom": jogo["tom"],
                       "ocioso": {t: jogo[t] for t in ("menu", "regras", "dificuldade", "espera")}},
                      f)


if __name__ == "__main__":
    main()
