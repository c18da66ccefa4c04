"""Games played by a test player: it watches each round's playback, clicks
the same pads back and sees the record file follow the score. At the easy
pace it then presses a wrong pad and meets the game-over picture and its
buzz before the menu returns; at the medium and hard paces it times the
playback's lights and tones against the rule."""

import statistics
import unittest

import rig
import telas

ROUNDS = 3  # rounds played right before the wrong press

# The rule for the playback at each pace: each colour's pad lit for `tempo`
# seconds with its tone, then dark for `tempo`, then the next colour. Typed
# here, not read from the game: (name, difficulty button, tempo).
PACES = [("medium", telas.MEDIO, 0.5), ("hard", telas.DIFICIL, 0.3)]
# What a board redraw (lit to dark) and a busy machine may add to a light,
# or to one colour's lit-and-dark period, beyond the rule's. Less than the
# two paces' difference, so a wrong pace still shows.
SLACK = 0.25


def length(rodada):
    """Colours in round `rodada`: one more each round, one fewer every fifth."""
    return rodada - rodada // 5


class Partida(unittest.TestCase):

    def playback(self, r, lights, rodada, moments=None):
        """Watches round `rodada`'s playback; returns its colours, the
        recording's length when the first light showed and the lit sets
        seen (their shots' moments go to `moments`)."""
        n, first = length(rodada), []

        def until(seen):
            if seen and seen[-1] and not first:
                first.append(r.audio_mark())
            return len(telas.flashes(seen)) == n and not seen[-1]

        seen = telas.watch(r, lights, until, 60, "round %d's playback" % rodada, moments)
        got = telas.flashes(seen)
        self.assertTrue(all(len(f) == 1 for f in got), "round %d: flashes %s" % (rodada, got))
        return [next(iter(f)) for f in got], first[0], seen

    def press(self, r, lights, cor):
        """Clicks pad `cor` and waits until its light has come and gone."""
        r.click(*telas.PADS[cor].centre)
        seen = telas.watch(r, lights, lambda seen: telas.flashes(seen) and not seen[-1], 20,
                           "the light of the pressed %s pad" % telas.PADS[cor].nome)
        self.assertEqual(telas.flashes(seen), [frozenset([cor])],
                         "pressing %s lit other pads" % telas.PADS[cor].nome)

    def panel(self, r, before, score):
        """The score's number changes with the point, and the record shows
        the same number; returns the score's new look."""
        def shows(shot):
            now = telas.ink(shot, telas.VALOR_PONTOS)
            return (sum(now) and telas.text_distance(now, before) > 0.3
                    and telas.text_distance(now, telas.ink(shot, telas.VALOR_RECORDE)) < 0.1)
        shot = r.wait_for(shows, 10, "score and record both showing %d" % score)
        return telas.ink(shot, telas.VALOR_PONTOS)

    def test_play_three_rounds_then_miss(self):
        with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0") as r:
            # What the screens are compared with is made first: the
            # countdown and the playback do not wait for the rig.
            menu, lights, board = telas.menu(r), telas.Lights(r), telas.tabuleiro(r)
            r.wait_for(menu, 30, "the menu")
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
            r.click(*telas.inside(telas.FACIL))

            flashed = []  # every colour lit, in order: playbacks and presses
            previous, score = [], 0
            # The panel: with the record at 0 it shows the score twice.
            digits = telas.ink(r.wait_for(board, 60, "the board"), telas.VALOR_PONTOS)
            self.assertTrue(sum(digits), "no score shown on the board")
            for rodada in range(1, ROUNDS + 1):
                cores, first_light, _ = self.playback(r, lights, rodada)
                if rodada == 1:
                    # The first tone starts with the first light; the last
                    # countdown tick ended well before.
                    tones_from = first_light - int(0.4 * rig.RATE)
                self.assertEqual(cores[:-1], previous,
                                 "round %d repeats the last round and adds one" % rodada)
                flashed += cores
                for cor in cores:
                    self.press(r, lights, cor)
                    flashed.append(cor)
                    score += 1
                    r.wait_until(lambda: r.record() == str(score), 5,
                                 "the record file to hold %d" % score, seen=r.record)
                    digits = self.panel(r, digits, score)
                previous = cores

            cores, _, _ = self.playback(r, lights, ROUNDS + 1)
            self.assertEqual(cores[:-1], previous)
            flashed += cores
            wrong = (cores[0] + 1) % 4
            over = telas.gameover(r)
            r.click(*telas.PADS[wrong].centre)
            flashed.append(wrong)
            r.wait_for(over, 30, "the game-over picture")
            shown = r.audio_mark()
            self.assertEqual(r.record(), str(score), "a miss changed the record file")

            # The buzz: two seconds of the recording after the picture showed.
            r.wait_audio(shown + 2 * rig.RATE)
            sound = r.audio()
            parts = rig.loud_parts(sound, shown, shown + 2 * rig.RATE)
            buzz = rig.strength(sound, telas.GAMEOVER_FREQ, parts)
            pads = max(rig.strength(sound, f, parts) for f in telas.PAD_FREQS)
            self.assertGreater(buzz, 0.2, "the %g Hz buzz is not heard (strength %.3f)"
                               % (telas.GAMEOVER_FREQ, buzz))
            self.assertGreater(buzz, 3 * pads, "a pad tone outweighs the buzz")

            # Every light came with its tone, in order, the miss included.
            heard = telas.tones(sound, tones_from)
            self.assertEqual([t.cor for t in heard][:len(flashed)], flashed,
                             "tones heard: %s" % telas.describe(heard))

            r.wait_for(menu, 40, "the menu after the game over")
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
            self.assertFalse(r.group_alive())

    def timed_playback(self, r, lights, rodada, tempo):
        """Watches round `rodada`'s playback at pace `tempo` and holds it to
        the rule: one flash and one tone per colour, the same colours, each
        pad lit about `tempo` and dark about `tempo` before the next, the
        tones one lit-and-dark period apart. Returns the colours."""
        moments = []
        cores, first_light, seen = self.playback(r, lights, rodada, moments)
        # Its last tone has ended by the time the last light is out.
        end = r.audio_mark() + rig.RATE // 4
        r.wait_audio(end)
        heard = telas.tones(r.audio(), first_light - int(0.3 * rig.RATE), end)
        what = "round %d at %.1f s: " % (rodada, tempo)
        self.assertEqual([t.cor for t in heard], cores,
                         what + "tones heard %s" % telas.describe(heard))

        # The recording is the finer clock: its tones' onsets, one period
        # (lit, a redraw, dark) apart. A dropout may delay one onset, and
        # so shorten the next period, by a few hundredths of a second.
        periods = [b.onset - a.onset for a, b in zip(heard, heard[1:])]
        for p in periods:
            self.assertTrue(2 * tempo - 0.1 < p < 2 * tempo + SLACK + 0.1,
                            what + "tones %s s apart" % ["%.2f" % p for p in periods])
        if periods:
            self.assertLess(statistics.median(periods), 2 * tempo + SLACK,
                            what + "tones %s s apart" % ["%.2f" % p for p in periods])

        # The screen: each light on for about `tempo` (and the redraw), and
        # dark for about `tempo` before the next light.
        timed = telas.timed_flashes(seen, moments)
        lit = [b - a for _, a, b in timed]
        dark = [c[1] - b[2] for b, c in zip(timed, timed[1:])]
        rig.say("%stones %s s apart, lit %s s, dark %s s" % (
            what, *(" ".join("%.2f" % x for x in v) for v in (periods, lit, dark))))
        for name, spans in (("lit", lit), ("dark", dark)):
            if spans:
                self.assertTrue(tempo - 0.1 < statistics.median(spans) < tempo + SLACK,
                                what + "%s for %s s" % (name, ["%.2f" % d for d in spans]))
        return cores

    def test_playback_at_medium_and_hard_paces(self):
        for name, button, tempo in PACES:
            with self.subTest(name), rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0") as r:
                menu, lights = telas.menu(r), telas.Lights(r)
                board = telas.tabuleiro(r)
                r.wait_for(menu, 30, "the menu")
                r.click(*telas.inside(telas.NOVO_JOGO))
                r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
                r.click(*telas.inside(button))
                r.wait_for(board, 60, "the board")
                previous, score = [], 0
                for rodada in range(1, ROUNDS + 2):
                    cores = self.timed_playback(r, lights, rodada, tempo)
                    self.assertEqual(cores[:-1], previous,
                                     "round %d repeats the last round and adds one" % rodada)
                    previous = cores
                    if rodada == ROUNDS + 1:
                        break
                    for cor in cores:
                        self.press(r, lights, cor)
                        score += 1
                        # Written once the game listens again for a press.
                        r.wait_until(lambda: r.record() == str(score), 5,
                                     "the record file to hold %d" % score, seen=r.record)
                r.click(*telas.inside(telas.VOLTAR))
                r.wait_for(menu, 30, "the menu after the back button")
                r.click(*telas.inside(telas.SAIR))
                self.assertEqual(r.wait_exit(30), 0)


if __name__ == "__main__":
    rig.main()
