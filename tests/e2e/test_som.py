"""The rig's ears, on recordings made up from the game's own sound files:
what the end-to-end tests count and name must come out right through the
dropouts a busy machine puts into the game's sound, and a wrong count, a
wrong tone or a missing sound must still show. No server is started."""

import array
import contextlib
import io
import unittest

import rig
import telas
from tabuleiro import ARQUIVOS

PERIOD = 0.6  # one colour's lit-and-dark period at the fastest pace


def silence(seconds):
    return array.array("h", bytes(2 * int(seconds * rig.RATE)))


def dropout(sound, at, gap):
    """`sound` as an underrun plays it: silent for `gap` s once `at` s of it
    has played, then the rest, later."""
    cut = int(at * rig.RATE)
    return sound[:cut] + silence(gap) + sound[cut:]


def track(events, length):
    """A recording `length` s long with each (onset in s, samples) in it."""
    out = silence(length)
    for onset, sound in events:
        a = int(onset * rig.RATE)
        out[a:a + len(sound)] = sound[:len(out) - a]
    return out


class Som(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        def read(rel):
            return rig.read_wav(rig.ARGS.dados + "/" + rel)
        cls.tick = read(ARQUIVOS["som_contagem"])
        cls.music = read(ARQUIVOS["musica"])
        cls.buzz = read(ARQUIVOS["som_gameover"])
        cls.pad = {cor: read(p.som) for cor, p in telas.PADS.items()}

    def countdown(self, ticks, dropouts=()):
        """`ticks` ticks 1.2 s apart, then the blue pad's tone; `dropouts`
        are (tick number, s into it, gap in s)."""
        sounds = [self.tick] * ticks
        for n, at, gap in dropouts:
            sounds[n] = dropout(sounds[n], at, gap)
        events = [(0.5 + 1.2 * n, s) for n, s in enumerate(sounds)]
        events.append((0.5 + 1.2 * ticks + 0.6, self.pad[0]))
        return track(events, 0.5 + 1.2 * ticks + 1.5)

    def test_countdown_ticks(self):
        cases = [
            # name, ticks played, dropouts (tick, s into it, gap s)
            ("five", 5, []),
            ("five, one split early", 5, [(1, 0.01, 0.04)]),
            ("five, three split", 5, [(0, 0.005, 0.03), (2, 0.02, 0.1), (4, 0.015, 0.14)]),
            ("six, one split", 6, [(3, 0.01, 0.06)]),
            ("four, one split", 4, [(2, 0.01, 0.06)]),
        ]
        for name, n, dropouts in cases:
            with self.subTest(name):
                ticks, tone = telas.countdown_ticks(self.countdown(n, dropouts), 0)
                self.assertEqual(len(ticks), n, telas.describe(ticks))
                self.assertEqual(tone.cor, 0, telas.describe([tone]))
                gaps = [b.onset - a.onset for a, b in zip(ticks, ticks[1:])]
                self.assertTrue(all(1.1 < g < 1.3 for g in gaps), gaps)

    def test_a_split_tick_is_two_without_joining(self):
        # What the rig would count without putting parts back together.
        split = self.countdown(5, [(2, 0.02, 0.1)])
        self.assertEqual(len(rig.sounds(split, join=0.0, min_length=0.0)), 7)
        self.assertEqual(len(rig.sounds(split)), 6)

    def playback(self, cores, dropouts=(), period=PERIOD):
        """Pad tones `period` s apart; `dropouts` are (index, s into it, gap)."""
        sounds = [self.pad[c] for c in cores]
        for i, at, gap in dropouts:
            sounds[i] = dropout(sounds[i], at, gap)
        return track([(0.3 + period * i, s) for i, s in enumerate(sounds)],
                     0.3 + period * len(cores) + 0.5)

    def test_playback_tones(self):
        red, yellow, green, blue = (next(c for c, p in telas.PADS.items() if p.nome == n)
                                    for n in ("vermelho", "amarelo", "verde", "azul"))
        cores = [red, red, blue, yellow, green, green]
        cases = [
            # name, what is played, dropouts (tone, s into it, gap s), heard
            ("clean", cores, [], cores),
            ("split tones", cores, [(0, 0.1, 0.05), (1, 0.02, 0.12), (4, 0.2, 0.08)], cores),
            ("a wrong tone", cores[:2] + [green] + cores[3:], [(2, 0.1, 0.05)],
             cores[:2] + [green] + cores[3:]),
            ("a tone missing", cores[:3] + cores[4:], [(3, 0.1, 0.05)], cores[:3] + cores[4:]),
        ]
        for name, played, dropouts, heard in cases:
            with self.subTest(name):
                got = telas.tones(self.playback(played, dropouts), 0)
                self.assertEqual([t.cor for t in got], heard, telas.describe(got))
                for t in got:
                    self.assertGreater(t.strength, 0.5, telas.describe([t]))
                periods = [b.onset - a.onset for a, b in zip(got, got[1:])]
                self.assertTrue(all(abs(p - PERIOD) < 0.02 for p in periods), periods)

    def test_two_pads_close_together_stay_two(self):
        # Presses can follow each other faster than a playback.
        got = telas.tones(self.playback([0, 1, 0], period=0.3), 0)
        self.assertEqual([t.cor for t in got], [0, 1, 0], telas.describe(got))

    def test_music_beginning(self):
        loud = max(range(0, rig.RATE - 2205, 220), key=lambda i: rig.rms(self.music, i, i + 2205))
        cases = [
            # name, where in the file the music starts playing (s), dropout
            # (s into it, gap s), heard from its beginning
            ("from the beginning", 0.0, None, True),
            ("a dropout in its loudest 50 ms", 0.0, (loud / rig.RATE + 0.02, 0.03), True),
            ("a dropout early on", 0.0, (0.1, 0.08), True),
            ("resumed where it stopped", 5.0, None, False),
            ("resumed, with a dropout", 5.0, (0.2, 0.05), False),
        ]
        for name, begin, drop, beginning in cases:
            with self.subTest(name):
                played = self.music[int(begin * rig.RATE):int((begin + 4) * rig.RATE)]
                if drop:
                    played = dropout(played, *drop)
                rec = track([(1.0, played)], 6.0)
                at, corr = rig.locate(rec, self.music, 0, 4 * rig.RATE)
                if beginning:
                    self.assertGreater(corr, 0.99)
                    # Within the dropout: what follows it is heard later.
                    self.assertLess(abs(at - rig.RATE), 0.1 * rig.RATE, at)
                else:
                    self.assertLess(corr, 0.95)

    def test_dropouts_told_once_each(self):
        # What scripts/e2e-sob-carga.sh counts: each dropout in a run's
        # recording told on stderr once, however often its sounds are
        # looked at; the buzz's own fading tail, quiet but never silent,
        # is no dropout.
        cases = [
            # name, recording, dropouts to tell
            ("split tones", self.playback([0, 1, 2], [(0, 0.1, 0.05), (2, 0.02, 0.12)]), 2),
            ("a whole buzz", track([(0.5, self.buzz)], 2.5), 0),
            ("a split buzz", track([(0.5, dropout(self.buzz, 0.4, 0.03))], 2.5), 1),
        ]
        for name, samples, told in cases:
            with self.subTest(name):
                heard = rig.Heard("h", samples)
                heard.gaps = {}
                err = io.StringIO()
                with contextlib.redirect_stderr(err):
                    first = rig.sounds(heard)
                    again = telas.tones(heard)
                self.assertEqual(len(first), len(again))
                lines = [l for l in err.getvalue().splitlines() if "e2e: gap heard" in l]
                self.assertEqual(len(lines), told, err.getvalue())
                # A recording read elsewhere tells nothing.
                err = io.StringIO()
                with contextlib.redirect_stderr(err):
                    rig.sounds(samples)
                self.assertEqual(err.getvalue(), "")

    def test_buzz_through_a_dropout(self):
        rec = track([(0.5, dropout(self.buzz, 0.4, 0.03))], 2.5)
        parts = rig.loud_parts(rec, 0, len(rec))
        buzz = rig.strength(rec, telas.GAMEOVER_FREQ, parts)
        pads = max(rig.strength(rec, f, parts) for f in telas.PAD_FREQS)
        self.assertGreater(buzz, 0.2)
        self.assertGreater(buzz, 3 * pads)


if __name__ == "__main__":
    rig.main()
