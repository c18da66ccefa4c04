"""The game on a display whose flip waits for the screen's next refresh, as
most players' are (a GPU driver, a compositor), stood in for by a library
preloaded into it (refresco_gl.cpp: each glXSwapBuffers returns at the next
1/60 s boundary). Xvfb's flip returns at once.

First the stand-in itself: the least Allegro program's flips take a refresh
each under it. Then one game timed, plain and under the stand-in, as the
player sees it: the loading bar's length, the countdown's numbers, a
playback at the hard pace (each light's length and the period between
lights) and the game-over hold. Each keeps its time within 5 % on both."""

import statistics
import time
import unittest

import rig
import telas
from tabuleiro import TABULEIRO

PERIODO = 1.0 / 60
# The times the game keeps, from its own table.
BOLA = TABULEIRO["bola"]
CARGA = (BOLA["x_final"] - BOLA["x_inicial"]) * BOLA["passo"]
INTERVALO = TABULEIRO["contagem"]["intervalo"]
FIM = TABULEIRO["tempo_gameover"]
DIFICIL = 2
RITMO = telas.PACES[DIFICIL]
TOLERANCIA = 0.05


class Deslocada:
    """A patch of the screen read as if it were the whole window."""

    def __init__(self, image, x, y):
        self.image, self.x, self.y = image, x, y

    def pixel(self, x, y):
        return self.image.pixel(x - self.x, y - self.y)


class Olho:
    """Fast looks at a few patches of the screen (the rig's window sits at
    its origin), each moment taken right before the look."""

    def __init__(self, grab):
        self.grab = grab

    def parecido(self, screen, patches):
        """Whether `patches` of the screen match `screen`'s reference."""
        for x, y, w, h in patches:
            visto = Deslocada(self.grab.tela(x, y, w, h), x, y)
            diff = sum(abs(a - b) for yy in range(y, y + h, 2) for xx in range(x, x + w, 2)
                       for a, b in zip(visto.pixel(xx, yy), screen.ref.pixel(xx, yy)))
            if diff / (3 * len(range(y, y + h, 2)) * len(range(x, x + w, 2))) > screen.tol:
                return False
        return True

    def digito(self):
        """(bright green pixels, shape) in the countdown's area."""
        x0, y0 = 300, 140
        return telas.countdown_pixels(Deslocada(self.grab.tela(x0, y0, 200, 280), x0, y0))

    def acesos(self, lights):
        return frozenset(c for c, p in telas.PADS.items()
                         if self.grab.tela(*p.probe).brightness(0, 0, p.probe[2], p.probe[3], 2)
                         > lights.threshold[c])


def quando(cond, prazo, oque):
    """The moment right before the look at which cond() first held."""
    limite = time.monotonic() + prazo
    while True:
        t = time.monotonic()
        if cond():
            return t
        if t >= limite:
            raise rig.RigError("timed out after %.0f s waiting for %s" % (prazo, oque))


def luzes(olho, lights, n, prazo, oque):
    """Watches a playback of `n` colours: [(colour, lit at, dark at)]."""
    vistas, antes, limite = [], frozenset(), time.monotonic() + prazo
    while True:
        t = time.monotonic()
        agora = olho.acesos(lights)
        if agora != antes:
            if vistas and vistas[-1][2] is None:
                vistas[-1][2] = t
            if agora:
                vistas.append([next(iter(agora)), t, None])
        if len(vistas) == n and not agora:
            return vistas
        if t >= limite:
            raise rig.RigError("timed out after %.0f s watching %s: %s" % (prazo, oque, vistas))
        antes = agora


class Refresco(unittest.TestCase):

    def test_the_stand_in_makes_each_flip_wait_for_a_refresh(self):
        flips = 30
        for nome, preload, minimo, maximo in (("plain", None, 0, 0.5 * flips * PERIODO),
                                              ("60 Hz", rig.ARGS.refresco, (flips - 1) * PERIODO,
                                               10.0)):
            with self.subTest(nome), rig.Rig(rig.ARGS.umquadro, rig.ARGS.dados, sound=False,
                                             stdin=True, preload=preload) as r:
                t0 = time.monotonic()
                for _ in range(flips):
                    r.send_line("")
                r.wait_until(lambda: len(r.stdout().split()) >= flips, 20,
                             "%d flips to be made" % flips, interval=0.005, seen=r.stdout)
                gasto = time.monotonic() - t0
                self.assertTrue(minimo <= gasto <= maximo, "%s: %d flips took %.3f s"
                                % (nome, flips, gasto))
                r.program_proc.stdin.close()
                self.assertEqual(r.wait_exit(10), 0)

    def mede(self, preload):
        """One game at the hard pace: the figures the player sees."""
        fig = {}
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", sound=False,
                     preload=preload) as r, r.grab() as grab:
            olho = Olho(grab)
            menu, dificuldade = telas.menu(r), telas.dificuldade(r)
            carga, over = telas.carregando(r), telas.gameover(r)
            lights = telas.Lights(r)
            r.wait_for(menu, 30, "the menu")
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(dificuldade, 30, "the difficulty choice")

            r.click(*telas.inside(telas.DIFICIL))
            inicio = quando(lambda: olho.parecido(carga, carga.patches), 30, "the loading bar")
            fim = quando(lambda: not olho.parecido(carga, carga.patches), 30,
                         "the loading bar to end")
            fig["loading bar"] = (fim - inicio, CARGA)

            # A number counts once two looks in a row see it (a look may
            # catch a frame half copied), from the first of them.
            numeros, ultimo, antes, limite = [], None, (None, None), time.monotonic() + 30
            while len(numeros) < 5 or ultimo is not None:
                t = time.monotonic()
                hits, forma = olho.digito()
                forma = forma if hits > 20 else None
                if forma is not None and forma == antes[0] and forma != ultimo:
                    numeros.append(antes[1])
                    ultimo = forma
                if forma is None and antes[0] is None:
                    ultimo = None
                antes = (forma, t)
                if t > limite:
                    r.fail("timed out watching the countdown: %d numbers seen" % len(numeros))
            self.assertEqual(len(numeros), 5, "countdown numbers seen")
            fig["countdown, 5 to 1"] = (numeros[-1] - numeros[0], 4 * INTERVALO)

            # Rounds 1 and 2 answered; round 3's playback timed.
            for n in (1, 2):
                vistas = luzes(olho, lights, n, 30, "round %d's playback" % n)
                time.sleep(RITMO + 0.25)  # its last dark pause
                for cor, _, _ in vistas:
                    r.click(*telas.PADS[cor].centre)
                    quando(lambda: olho.acesos(lights) == {cor}, 10, "the pressed pad to light")
                    quando(lambda: not olho.acesos(lights), 10, "the pressed pad to go out")
                    time.sleep(0.2)
            vistas = luzes(olho, lights, 3, 30, "round 3's playback")
            fig["a light, hard pace (median)"] = (
                statistics.median(apaga - acende for _, acende, apaga in vistas), RITMO)
            fig["light to light, hard pace (median)"] = (
                statistics.median(b[1] - a[1] for a, b in zip(vistas, vistas[1:])), 2 * RITMO)

            time.sleep(RITMO + 0.25)
            r.click(*telas.PADS[(vistas[0][0] + 1) % 4].centre)
            inicio = quando(lambda: olho.parecido(over, over.patches), 30, "the game-over picture")
            fim = quando(lambda: olho.parecido(menu, menu.patches), 30, "the menu after the game")
            fig["game-over hold"] = (fim - inicio, FIM)
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
        return fig

    def test_a_game_keeps_its_times_on_a_display_that_waits_for_its_refresh(self):
        for nome, preload in (("plain", None), ("60 Hz", rig.ARGS.refresco)):
            with self.subTest(nome):
                fig = self.mede(preload)
                rig.say("%s: %s" % (nome, ", ".join("%s %.3f s (%.3f)" % (k, v, alvo)
                                                    for k, (v, alvo) in fig.items())))
                for oque, (visto, alvo) in fig.items():
                    self.assertLess(abs(visto - alvo), TOLERANCIA * alvo,
                                    "%s, %s: %.3f s against %.3f s" % (nome, oque, visto, alvo))


if __name__ == "__main__":
    rig.main(extra=("--refresco", "--umquadro"))
