"""The game on GL drivers whose back buffer does not survive a flip, as most
players' GPU drivers do, stood in for by libraries preloaded into it
(buffer_gl.cpp): one paints the back buffer magenta after every flip (a
driver that discards it), the other hands back the frame shown before last
(a driver that swaps two buffers; magenta until there is one).

First the stand-ins themselves: the least Allegro program shows its picture
under each, and its flips that draw nothing show what each left behind.
Then one journey of the game, plain and under each stand-in: every screen,
the window covered and uncovered on each waiting screen, the loading bar,
the countdown, a played round with its lit pads, the game over and the
menu again. Magenta never shows, and each screen that waits looks as in
the plain run."""

import time
import unittest

import rig
import telas

MAGENTA = (255, 0, 255)
# Bytes to 1 where a channel is as high (or as low) as a magenta pixel's.
_ALTO = bytes(int(v > 200) for v in range(256))
_BAIXO = bytes(int(v < 80) for v in range(256))


def magentas(shot):
    """How many pixels of the picture are magenta, or nearly."""
    d = shot.data
    r, g, b = (int.from_bytes(d[i::3].translate(t), "big")
               for i, t in ((0, _ALTO), (1, _BAIXO), (2, _ALTO)))
    return (r & g & b).bit_count()


def no_magenta(shot):
    """Fails the run at the first picture that shows the stand-in's colour."""
    n = magentas(shot)
    if n:
        raise AssertionError("%d magenta pixels on the screen: a flip showed what the driver "
                             "left in the back buffer" % n)


def stand_ins():
    """(name, library to preload): the plain run first."""
    return [("plain", None), ("discarding", rig.ARGS.descarta), ("swapping", rig.ARGS.troca)]


# The least program's picture: dark blue, a yellow block in the middle.
FUNDO, BLOCO = (0, 0, 128), (255, 255, 0)
PONTOS = [(x, y) for x in (20, 100, 300, 500, 700, 780) for y in (20, 100, 300, 500, 580)]


def picture(shot):
    return all(shot.pixel(x, y) == (BLOCO if 200 <= x < 600 and 150 <= y < 450 else FUNDO)
               for x, y in PONTOS)


def magenta(shot):
    return all(shot.pixel(x, y) == MAGENTA for x, y in PONTOS)


class StandIns(unittest.TestCase):

    def test_a_one_flip_program_shows_its_picture_and_the_stand_ins_act(self):
        # What the window shows after the program's one drawn flip, and
        # after each flip that draws nothing.
        cases = [("plain (Xvfb keeps the back buffer)", None, [picture, picture, picture]),
                 ("discarding", rig.ARGS.descarta, [picture, magenta, magenta]),
                 ("swapping", rig.ARGS.troca, [picture, magenta, picture])]
        for name, preload, shows in cases:
            with self.subTest(name), rig.Rig(rig.ARGS.umquadro, rig.ARGS.dados, sound=False,
                                             stdin=True, preload=preload) as r:
                for flip, expected in enumerate(shows):
                    if flip:
                        r.send_line("")
                        r.wait_until(lambda: len(r.stdout().split()) >= flip, 10,
                                     "flip %d to be made" % flip, seen=r.stdout)
                    what = "%s after flip %d" % (expected.__name__, flip)
                    r.wait_for(expected, 10, what)
                    time.sleep(0.2)  # and it stays
                    self.assertTrue(expected(r.screenshot()), what + " does not stay")
                r.program_proc.stdin.close()
                self.assertEqual(r.wait_exit(10), 0)


class Game(unittest.TestCase):

    def settled(self, r, screen, what, timeout=30):
        """The screen once shown and still shown a moment later (a picture
        caught half drawn would not be one the plain run could match)."""
        r.wait_for(screen, timeout, what)
        time.sleep(0.2)
        shot = r.screenshot()
        self.assertTrue(screen(shot), "%s did not stay: %s" % (what, screen.explain(shot)))
        return shot

    def uncovered(self, r, grab, screen, what):
        """Lays a window over the game's and takes it away again; the
        screen must come back within a few seconds."""
        with r.covered():
            r.wait_until(lambda: grab.tela(400, 300, 1, 1).pixel(0, 0) == (255, 255, 255), 10,
                         "the covering window over %s" % what)
        return self.settled(r, screen, what + " once uncovered", 3)

    def round(self, r, lights, n, what):
        """Watches a playback of `n` colours: one pad lit at a time, never
        two. Returns the colours."""
        seen = telas.watch(r, lights, lambda s: len(telas.flashes(s)) == n and not s[-1], 30,
                           what)
        self.assertTrue(all(len(lit) <= 1 for lit in seen), "%s: lit at once %s"
                        % (what, [sorted(lit) for lit in seen if len(lit) > 1]))
        got = telas.flashes(seen)
        self.assertEqual(len(got), n, "%s: flashes %s" % (what, got))
        return [next(iter(f)) for f in got]

    def press(self, r, lights, cor):
        r.click(*telas.PADS[cor].centre)
        seen = telas.watch(r, lights, lambda s: telas.flashes(s) and not s[-1], 20,
                           "the light of the pressed %s pad" % telas.PADS[cor].nome)
        self.assertEqual(telas.flashes(seen), [frozenset([cor])])

    def journey(self, preload):
        """One game through every screen, under `preload` (None: plain);
        returns the pictures of the screens that wait, by name."""
        shots = {}
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", preload=preload,
                     look=no_magenta) as r, r.grab() as grab:
            # Every reference is made first: the timed screens do not wait.
            menu, rules, difficulty = telas.menu(r), telas.regras(r), telas.dificuldade(r)
            loading, board = telas.loading_screen(r), telas.tabuleiro(r)
            lights, over = telas.Lights(r), telas.gameover(r)

            shots["menu"] = self.settled(r, menu, "the menu")
            shots["menu, uncovered"] = self.uncovered(r, grab, menu, "the menu")
            r.click(*telas.inside(telas.REGRAS))
            shots["rules"] = self.settled(r, rules, "the rules")
            shots["rules, uncovered"] = self.uncovered(r, grab, rules, "the rules")
            r.click(*telas.inside(telas.VOLTAR))
            shots["menu after the rules"] = self.settled(r, menu, "the menu after the rules")
            r.click(*telas.inside(telas.NOVO_JOGO))
            shots["difficulty"] = self.settled(r, difficulty, "the difficulty choice")
            shots["difficulty, uncovered"] = self.uncovered(r, grab, difficulty,
                                                            "the difficulty choice")

            r.click(*telas.inside(telas.DIFICIL))
            ends = telas.watch_loading(r, *loading)
            self.assertEqual(ends, sorted(ends), "the loading bar shrank: %s" % ends)
            self.assertGreater(ends[-1] - ends[0], 150, "the loading bar hardly grew: %s" % ends)
            shapes, _ = telas.watch_countdown(r, board)
            self.assertEqual(len(shapes), 5, "countdown digits seen: %d" % len(shapes))

            # Round 1 played, round 2 watched; then the game waits for a press.
            cores = self.round(r, lights, 1, "round 1's playback")
            self.press(r, lights, cores[0])
            r.wait_until(lambda: r.record() == "1", 5, "the record file to hold 1", seen=r.record)
            cores = self.round(r, lights, 2, "round 2's playback")
            time.sleep(telas.PACES[2] + 0.25)  # its last dark pause
            shots["board"] = self.settled(r, board, "the board waiting for a press")
            shots["board, uncovered"] = self.uncovered(r, grab, board, "the board")

            r.click(*telas.PADS[(cores[0] + 1) % 4].centre)
            shots["game over"] = self.settled(r, over, "the game-over picture")
            shots["menu after the game"] = self.settled(r, menu, "the menu after the game", 40)
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
        return shots

    def test_every_screen_plain_and_under_each_stand_in(self):
        plain = None
        for name, preload in stand_ins():
            with self.subTest(name):
                shots = self.journey(preload)
                if preload is None:
                    plain = shots
                    continue
                self.assertIsNotNone(plain, "no plain run to compare with")
                for screen, shot in shots.items():
                    # Patches over the whole window, each alike to the plain run's.
                    worst = max((shot.diff(plain[screen], p, step=2), p)
                                for p in telas.patch_grid((0, 0, rig.WIDTH, rig.HEIGHT), 40, 1))
                    self.assertLess(worst[0], 3.0, "%s under the %s stand-in: patch %s differs "
                                    "from the plain run's by %.1f" % (screen, name, worst[1],
                                                                      worst[0]))


if __name__ == "__main__":
    rig.main(extra=("--descarta", "--troca", "--umquadro"))
