"""The desktops Debian 12 and 13 give players by default, beside the rig's
Xvfb and PulseAudio: PipeWire, whose PulseAudio server the game's sound
goes through (the menu's music, the countdown's ticks, a pad's tone), and
a Wayland session, where the game's window lives in Xwayland under a
compositor that frames it (the menu, a click answered, and the message box
GTK draws for the game)."""

import unittest

import rig
import telas
from tabuleiro import ARQUIVOS


class Ambientes(unittest.TestCase):

    def music(self, r, since, what):
        """The menu music heard from its first sample, at about the file's
        level, within 5 s of recording sample `since`."""
        music = rig.read_wav(r.path(ARQUIVOS["musica"]))
        until = since + 5 * rig.RATE
        r.wait_audio(until + 2 * rig.RATE)
        rec = r.audio()
        at, corr = rig.locate(rec, music, since, until + rig.RATE)
        self.assertIsNotNone(at, what)
        self.assertGreater(corr, 0.99, "%s: the music's beginning is not heard (correlation "
                           "%.4f at %.2f s)" % (what, corr, at / rig.RATE))
        n = 2 * rig.RATE
        ratio = rig.rms(rec, at, at + n) / rig.rms(music, 0, n)
        self.assertTrue(0.25 <= ratio <= 1.5, "%s: music level %.2f of the file's" % (what, ratio))

    def test_music_ticks_and_tones_through_pipewire(self):
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", sound="pipewire") as r:
            # What the timed screens are compared with, made first.
            menu, lights = telas.menu(r), telas.Lights(r)
            r.wait_for(menu, 30, "the menu")
            self.music(r, 0, "at start")

            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
            r.click(*telas.inside(telas.DIFICIL))
            r.wait_for(lambda s: telas.countdown_pixels(s)[0] > 20, 60, "the countdown")
            # The first tick sounds with the first digit.
            ticks_from = r.audio_mark() - rig.RATE // 2
            seen = telas.watch(r, lights, lambda seen: telas.flashes(seen) and not seen[-1], 60,
                               "the first playback")
            flashes = telas.flashes(seen)
            self.assertEqual(len(flashes), 1, "round 1 lit %s" % flashes)
            cor = next(iter(flashes[0]))
            r.wait_audio(r.audio_mark() + rig.RATE // 2)
            ticks, tone = telas.countdown_ticks(r.audio(), ticks_from)
            self.assertEqual(len(ticks), 5, "countdown ticks heard: %s" % telas.describe(ticks))
            self.assertIsNotNone(tone, "no pad tone heard with the first light")
            self.assertEqual(tone.cor, cor, "the first tone: %s" % telas.describe([tone]))

            # A press: its pad's tone.
            heard = telas.press_heard(r, lights, cor)
            self.assertTrue(heard and heard[0].cor == cor,
                            "after the press, tones heard: %s" % telas.describe(heard))

            back = r.audio_mark()
            r.click(*telas.inside(telas.VOLTAR))
            r.wait_for(menu, 30, "the menu after the back button")
            self.music(r, back, "after the game")
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)

    def test_menu_and_a_click_under_xwayland(self):
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", x="xwayland") as r:
            self.assertEqual(r.geometry(), (rig.WIDTH, rig.HEIGHT))
            menu = telas.menu(r)
            shot = r.wait_for(menu, 30, "the menu")
            self.assertLess(shot.diff(menu.ref, step=4), 6.0, "the menu differs on the whole")
            r.click(*telas.inside(telas.REGRAS))
            r.wait_for(telas.regras(r), 30, "the rules")
            r.click(*telas.inside(telas.VOLTAR))
            r.wait_for(menu, 30, "the menu again")
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
            self.assertFalse(r.group_alive(), "a process of the game outlived it")

    def test_record_box_under_xwayland(self):
        # In a Wayland session GTK, which draws the box, would choose
        # Wayland for it; Allegro's box on its X11 window then crashes.
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="5", x="xwayland", sound=False) as r:
            r.wait_for(telas.menu(r), 30, "the menu")
            r.click(*telas.inside(telas.REINICIAR))
            box = r.wait_window("^Recorde Zerado$", 30)
            shot = r.screenshot(box)
            lum = {sum(shot.pixel(x, y)) // 3 for x in range(0, shot.width, 4)
                   for y in range(0, shot.height, 4)}
            self.assertTrue(len(lum) > 4 and max(lum) - min(lum) > 100, "the box looks blank")
            self.assertTrue(r.is_running(), "the game ended with the box: %s" % r.stderr()[-500:])
            self.assertEqual(r.record(), "0")
            # XTEST reaches no GTK window under Xwayland: the rig ends the game.


if __name__ == "__main__":
    rig.main()
