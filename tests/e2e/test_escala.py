"""High-density screens: a 3840 x 2160 screen whose desktop asks for 200 %
through the X resource Xft.dpi (192), as Xfce, MATE, Cinnamon and GNOME on
X11 do. The window is twice the board each way, every screen looks as at
scale 1 (sampled down, within a tolerance: it is scaled up smoothly), and a
game is played through it with clicks at the scaled places. Then the scale
asked for against the room there is: GDK_SCALE over Xft.dpi, the work area
the panels leave, a screen too small for the scale asked."""

import time
import unittest

import rig
import telas

GRANDE = "3840x2160x24"
DPI_192 = "Xft.dpi: 192\n"
# Scaled up smoothly and sampled down, a picture differs from its scale-1
# self along its edges (telas.py allows for it in each screen's patches);
# on the whole, it stays this close.
TOLERANCIA = 6.0


class Escala(unittest.TestCase):

    def settled(self, r, screen, what, timeout=30):
        r.wait_for(screen, timeout, what)
        time.sleep(0.2)
        shot = r.screenshot()
        self.assertTrue(screen(shot), "%s did not stay: %s" % (what, screen.explain(shot)))
        # And on the whole, not only at its patches.
        self.assertLess(shot.diff(screen.ref, step=4), TOLERANCIA,
                        "%s differs on the whole from the scale-1 picture" % what)

    def test_at_200_percent_the_window_is_twice_the_board_and_a_game_is_played(self):
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", screen=GRANDE,
                     resources=DPI_192, scale=2) as r:
            self.assertEqual(r.geometry(), (2 * rig.WIDTH, 2 * rig.HEIGHT))
            menu, regras = telas.menu(r), telas.regras(r)
            difficulty, board = telas.dificuldade(r), telas.tabuleiro(r)
            loading, over = telas.loading_screen(r), telas.gameover(r)
            lights = telas.Lights(r)

            self.settled(r, menu, "the menu")
            r.click(*telas.inside(telas.REGRAS))
            self.settled(r, regras, "the rules")
            r.click(*telas.inside(telas.VOLTAR))
            self.settled(r, menu, "the menu after the rules")
            r.click(*telas.inside(telas.NOVO_JOGO))
            self.settled(r, difficulty, "the difficulty choice")

            r.click(*telas.inside(telas.FACIL))
            ends = telas.watch_loading(r, *loading)
            self.assertGreater(ends[-1] - ends[0], 150, "the loading bar hardly grew: %s" % ends)
            shapes, _ = telas.watch_countdown(r, board)
            self.assertEqual(len(shapes), 5, "countdown digits seen")

            # Round 1 answered right (the record is stored), round 2 wrong.
            seen = telas.watch(r, lights, lambda s: telas.flashes(s) and not s[-1], 30,
                               "round 1's playback")
            cor = next(iter(telas.flashes(seen)[0]))
            time.sleep(telas.PACES[0] + 0.25)
            r.click(*telas.PADS[cor].centre)
            r.wait_until(lambda: r.record() == "1", 10, "the record file to hold 1",
                         seen=r.record)
            seen = telas.watch(r, lights, lambda s: len(telas.flashes(s)) == 2 and not s[-1], 30,
                               "round 2's playback")
            time.sleep(telas.PACES[0] + 0.25)
            self.settled(r, board, "the board waiting for a press")
            primeira = next(iter(telas.flashes(seen)[0]))
            r.click(*telas.PADS[(primeira + 1) % 4].centre)
            self.settled(r, over, "the game-over picture")
            self.settled(r, menu, "the menu after the game", 40)
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
            self.assertEqual(r.record(), "1")

    def test_the_largest_scale_asked_for_that_fits(self):
        casos = [
            # (what, screen, resources, work area, GDK_SCALE, window's scale)
            ("Xft.dpi 192 on a screen too small for 1600 x 1200", "1024x768x24", DPI_192,
             None, None, 1),
            ("Xft.dpi 300: 3, rounded down", GRANDE, "Xft.dpi: 300\n", None, None, 3),
            ("GDK_SCALE 4 asks for more than fits: 3", GRANDE, None, None, "4", 3),
            ("GDK_SCALE 1 over Xft.dpi 192", GRANDE, DPI_192, None, "1", 1),
            ("panels leave 1100 rows: 1200 do not fit", GRANDE, DPI_192, (0, 0, 3840, 1100),
             None, 1),
            ("panels leave 1300 rows: 1200 fit", GRANDE, DPI_192, (0, 60, 3840, 1300), None, 2),
            ("no resource: 1", GRANDE, None, None, None, 1),
        ]
        for what, screen, resources, workarea, gdk, n in casos:
            with self.subTest(what), rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0",
                                             sound=False, screen=screen, resources=resources,
                                             workarea=workarea, env={"GDK_SCALE": gdk}) as r:
                self.assertEqual(r.geometry(), (n * rig.WIDTH, n * rig.HEIGHT))
                r.scale = n
                r.wait_for(telas.menu(r), 30, "the menu")
                r.click(*telas.inside(telas.SAIR))
                self.assertEqual(r.wait_exit(30), 0)


if __name__ == "__main__":
    rig.main()
