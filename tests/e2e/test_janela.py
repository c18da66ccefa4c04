"""The window: its title, size and first screen; nothing but black before
the menu; its picture back once another window has lain over it; the close
request; leaving; and start-up without a display (each reason said), without a sound server,
without a picture, with a picture that does not decode, and without the
record's folder."""

import time
import unittest

import rig
import telas


def start(**kw):
    return rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", **kw)


class Janela(unittest.TestCase):

    def leave(self, r):
        """Leave ends the program with status 0, its window and processes gone."""
        r.click(*telas.inside(telas.SAIR))
        status = r.wait_exit(30)
        self.assertEqual(status, 0, "Leave: exit status %s, stderr:\n%s" % (status, r.stderr()))
        self.assertFalse(r.group_alive(), "a process of the game outlived it")
        self.assertEqual(r.windows("^%s$" % rig.TITLE), [], "the window outlived the game")

    def test_window_menu_close_request_and_leave(self):
        with start() as r:
            # Both names, as a window manager may read either.
            r.wait_until(lambda: r.title() == (rig.TITLE, rig.TITLE), 10,
                         "both window names (WM_NAME, _NET_WM_NAME) to be %r" % rig.TITLE,
                         seen=r.title)
            self.assertEqual(r.geometry(), (rig.WIDTH, rig.HEIGHT))
            menu = telas.menu(r)
            shot = r.wait_for(menu, 30, "the menu")
            self.assertLess(shot.diff(menu.ref, step=4), 6.0, "the menu differs on the whole")

            # A window manager's close request changes nothing: the menu
            # still answers clicks sent after it.
            r.close_request()
            r.click(*telas.inside(telas.REGRAS))
            r.wait_for(telas.regras(r), 30, "the rules after the close request")
            r.click(*telas.inside(telas.VOLTAR))
            r.wait_for(menu, 30, "the menu again")
            self.assertTrue(r.is_running())
            self.leave(r)

    def test_nothing_but_black_before_the_menu(self):
        """From the program's start to the menu, looking as often as the
        screen can be read: every point looked at is black or already the
        menu's (a frame may be caught half shown)."""
        # The menu's picture is made before the start: on a busy machine
        # making it takes longer than the game takes to show its menu, and
        # the frames before it would go unseen.
        menu = telas.menu(rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, bare=True))
        with start(window=False) as r, r.grab() as grab:
            points = [(x, y) for y in range(5, rig.HEIGHT, 10) for x in range(5, rig.WIDTH, 10)]
            expected = [menu.ref.pixel(x, y) for x, y in points]
            looks, deadline = 0, time.monotonic() + 30
            while True:
                shot = grab.tela(0, 0, rig.WIDTH, rig.HEIGHT)
                when = time.monotonic() - r.started_at
                looks += 1
                wrong = [(p, seen) for p, seen, want in
                         ((p, shot.pixel(*p), e) for p, e in zip(points, expected))
                         if max(seen) > 8 and max(abs(a - b) for a, b in zip(seen, want)) > 16]
                if wrong:
                    r.last_shot = shot
                    r.fail("%.2f s after the start (look %d) the window shows neither black "
                           "nor the menu at %d of %d points, e.g. %s"
                           % (when, looks, len(wrong), len(points), wrong[:3]))
                if menu(shot):
                    break
                if time.monotonic() >= deadline:
                    r.last_shot = shot
                    r.fail("timed out after 30 s waiting for the menu; %s" % menu.explain(shot))
            self.assertGreater(looks, 1, "the menu was up at the first look: nothing was seen")

    def test_picture_back_once_uncovered(self):
        """Another window laid over the game's and taken away: the screen
        that was waiting shows again at once."""
        with start() as r, r.grab() as grab:
            menu, rules = telas.menu(r), telas.regras(r)
            r.wait_for(menu, 30, "the menu")
            for name, screen, to, back in (("the menu", menu, None, None),
                                           ("the rules", rules, telas.REGRAS, telas.VOLTAR)):
                if to:
                    r.click(*telas.inside(to))
                    r.wait_for(screen, 30, name)
                with r.covered():
                    r.wait_until(lambda: grab.tela(400, 300, 1, 1).pixel(0, 0) == (255, 255, 255),
                                 10, "the covering window over %s" % name)
                # A game that never draws again leaves the window black.
                r.wait_for(screen, 3, "%s again once uncovered" % name)
                if back:
                    r.click(*telas.inside(back))
                    r.wait_for(menu, 30, "the menu again")
            self.leave(r)

    def test_no_display(self):
        """No window to be had: one line that says what is missing, and
        where."""
        cases = [
            # name, rig options, what the line must say
            ("no DISPLAY", dict(x=False), "a variável DISPLAY não está definida"),
            ("no server at DISPLAY", dict(x=False, env={"DISPLAY": ":999"}),
             "nenhum servidor X responde em :999"),
            ("a server without OpenGL", dict(x="sem-glx"), "não tem OpenGL (GLX)"),
        ]
        for name, options, why in cases:
            with self.subTest(name), start(sound=False, window=False, **options) as r:
                status = r.wait_exit(30)
                lines = [l for l in r.stderr().splitlines() if l.strip()]
                self.assertEqual(status, 1, "exit status (%s); stderr:\n%s" % (name, r.stderr()))
                self.assertEqual(len(lines), 1, "stderr should hold one line:\n" + r.stderr())
                self.assertIn("não foi possível abrir a janela", lines[0])
                self.assertIn(why, lines[0])
                if options.get("x") == "sem-glx":
                    self.assertIn(r.env["DISPLAY"], lines[0], "the display is named")
                self.assertFalse(r.group_alive())

    def test_degraded_start(self):
        cases = [
            # name, rig options, text stderr must hold
            ("no sound server", dict(sound=False), None),
            ("missing picture", dict(remove=["images/regras.png"]), "images/regras.png"),
            ("missing sound", dict(remove=["sounds/fundo1.wav"]), "sounds/fundo1.wav"),
            ("no record folder", dict(remove=["recordes"]),
             "o recorde não será guardado: a pasta recordes/ não existe"),
            ("undecodable picture", dict(garble=["images/regras.png"]),
             "arquivo de dados ilegível: images/regras.png"),
        ]
        for name, options, warning in cases:
            with self.subTest(name), start(**options) as r:
                menu = telas.menu(r)
                r.wait_for(menu, 30, "the menu (%s)" % name)
                if warning:
                    lines = [l for l in r.stderr().splitlines() if warning in l]
                    self.assertEqual(len(lines), 1, "one warning line naming %s; stderr:\n%s"
                                     % (warning, r.stderr()))
                # The menu answers: Rules and back, then Leave.
                r.click(*telas.inside(telas.REGRAS))
                r.wait_for(telas.regras(r), 30, "the rules (%s)" % name)
                r.click(*telas.inside(telas.VOLTAR))
                r.wait_for(menu, 30, "the menu again (%s)" % name)
                self.leave(r)


if __name__ == "__main__":
    rig.main()
