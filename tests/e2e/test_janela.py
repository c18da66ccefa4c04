"""The window: its title, size and first screen; the close request; leaving;
and start-up without a display, without a sound server, without a picture,
with a picture that does not decode, and without the record's folder."""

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

    def test_no_display(self):
        with start(x=False, sound=False, window=False) as r:
            status = r.wait_exit(30)
            lines = [l for l in r.stderr().splitlines() if l.strip()]
            self.assertEqual(status, 1, "exit status without a display; stderr:\n" + r.stderr())
            self.assertEqual(len(lines), 1, "stderr should hold one line:\n" + r.stderr())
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
