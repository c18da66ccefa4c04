"""One journey through the menu: its music, the rules and back, the record
reset and its message box, the start of a new game (difficulty, loading,
countdown) left with the back button, and leaving."""

import time
import unittest

import rig
import telas
from tabuleiro import ARQUIVOS


class Menu(unittest.TestCase):

    def music(self, r, since, what, until=None):
        """The menu music is heard from its first sample, at about the file's
        level, between recording sample `since` and `until` (5 s on: the
        game may be slow to come back on a busy machine)."""
        until = until or since + 5 * rig.RATE
        r.wait_audio(until + 2 * rig.RATE)
        rec, music = r.audio(), self.music_file
        at, corr = rig.locate(rec, music, since, until + rig.RATE)
        self.assertIsNotNone(at, what)
        self.assertGreater(corr, 0.99, "%s: the music's beginning is not heard (correlation "
                           "%.4f at %.2f s)" % (what, corr, at / rig.RATE))
        n = min(len(music), 2 * rig.RATE)
        ratio = rig.rms(rec, at, at + n) / rig.rms(music, 0, n)
        self.assertTrue(0.25 <= ratio <= 1.5, "%s: music level %.2f of the file's" % (what, ratio))

    def test_menu_journey(self):
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="7") as r:
            self.music_file = rig.read_wav(r.path(ARQUIVOS["musica"]))
            menu = telas.menu(r)
            r.wait_for(menu, 30, "the menu")
            self.music(r, 0, "at start", r.audio_mark() + rig.RATE)

            # Rules (right button: any button's release acts): a click where
            # New game lies does nothing; back (middle button) returns and
            # the music starts again.
            r.click(*telas.inside(telas.REGRAS), button=3)
            rules = telas.regras(r)
            r.wait_for(rules, 30, "the rules")
            r.click(250, 300)
            time.sleep(0.5)  # the game answers a click within a frame
            self.assertTrue(rules(r.screenshot()), "a click on the rules left them")
            back = r.audio_mark()  # before the click: the game answers at once
            r.click(*telas.inside(telas.VOLTAR), button=2)
            r.wait_for(menu, 30, "the menu after the rules")
            self.music(r, back, "after the rules")

            # Reset record: the warning box, music going on, the file at "0".
            r.click(*telas.inside(telas.REINICIAR))
            box = r.wait_window("^Recorde Zerado$", 30)
            opened = r.audio_mark()
            shot = r.screenshot(box)
            tones = {shot.pixel(x, y) for x in range(0, shot.width, 4)
                     for y in range(0, shot.height, 4)}
            lum = [sum(p) / 3 for p in tones]
            self.assertTrue(len(tones) > 4 and max(lum) - min(lum) > 100,
                            "the message box looks blank")
            r.wait_audio(opened + rig.RATE)
            self.assertGreater(rig.rms(r.audio(), opened, opened + rig.RATE), 300,
                               "the music stopped with the message box")
            self.assertEqual(r.record(), "0")
            r.key(box, "Return")
            r.wait_window_gone("^Recorde Zerado$", 30)
            r.wait_for(menu, 30, "the menu after the box")
            self.assertEqual(r.record(), "0")

            # New game: difficulty, loading, countdown, the first playback;
            # the back button while the game waits for a press. What the
            # screens are compared with is made first: the timed screens do
            # not wait for the rig.
            loading = telas.loading_screen(r)
            board, lights = telas.tabuleiro(r), telas.Lights(r)
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
            r.click(*telas.inside(telas.FACIL))
            ends = telas.watch_loading(r, *loading)
            self.assertGreaterEqual(len(set(ends)), 3, "the loading bar: %s" % ends)
            self.assertEqual(ends, sorted(ends), "the loading bar shrank: %s" % ends)
            self.assertGreater(ends[-1] - ends[0], 150, "the loading bar hardly grew: %s" % ends)
            shapes, ticks_from = telas.watch_countdown(r, board)
            self.assertEqual(len(shapes), 5, "countdown digits seen: %d" % len(shapes))
            first = []

            def until(seen):
                if seen and seen[-1] and not first:
                    first.append(r.audio_mark())
                return telas.flashes(seen) and not seen[-1]

            seen = telas.watch(r, lights, until, 30, "the first playback")
            self.assertEqual(len(telas.flashes(seen)), 1, "round 1 lit %s" % telas.flashes(seen))
            # The ticks: every sound from half a second before the first
            # digit showed up to the first pad tone, which is heard with
            # the first light (the recording keeps up with the clock
            # within milliseconds).
            r.wait_audio(first[0] + rig.RATE // 2)
            ticks, tone = telas.countdown_ticks(r.audio(), ticks_from - rig.RATE // 2)
            self.assertIsNotNone(tone, "no pad tone heard with the first light")
            self.assertEqual(tone.cor, next(iter(telas.flashes(seen)[0])),
                             "the first tone: %s" % telas.describe([tone]))
            self.assertEqual(len(ticks), 5, "countdown ticks heard: %d (%s)"
                             % (len(ticks), telas.describe(ticks)))
            # 1.2 s apart; more when a busy machine makes the game late.
            gaps = [b.onset - a.onset for a, b in zip(ticks, ticks[1:])]
            self.assertTrue(all(1.1 < g < 2.0 for g in gaps),
                            "countdown ticks %s s apart" % ["%.2f" % g for g in gaps])
            self.assertEqual(r.record(), "0")

            back = r.audio_mark()
            r.click(*telas.inside(telas.VOLTAR))
            r.wait_for(menu, 30, "the menu after the back button")
            self.music(r, back, "after the game")

            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
            self.assertFalse(r.group_alive(), "a process of the game outlived it")


if __name__ == "__main__":
    rig.main()
