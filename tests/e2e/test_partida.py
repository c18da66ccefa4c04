"""A whole game played by a test player: it watches each round's playback,
clicks the same pads back, sees the record file follow the score, then
presses a wrong pad and meets the game-over picture and its buzz before
the menu returns."""

import unittest

import rig
import telas

ROUNDS = 3  # rounds played right before the wrong press


def length(rodada):
    """Colours in round `rodada`: one more each round, one fewer every fifth."""
    return rodada - rodada // 5


class Partida(unittest.TestCase):

    def playback(self, r, lights, rodada):
        """Watches round `rodada`'s playback; returns its colours and the
        recording's length when the first light showed."""
        n, first = length(rodada), []

        def until(seen):
            if seen and seen[-1] and not first:
                first.append(r.audio_mark())
            return len(telas.flashes(seen)) == n and not seen[-1]

        seen = telas.watch(r, lights, until, 60, "round %d's playback" % rodada)
        got = telas.flashes(seen)
        self.assertTrue(all(len(f) == 1 for f in got), "round %d: flashes %s" % (rodada, got))
        return [next(iter(f)) for f in got], first[0]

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
            menu = telas.menu(r)
            r.wait_for(menu, 30, "the menu")
            r.click(*telas.inside(telas.NOVO_JOGO))
            r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
            r.click(*telas.inside(telas.FACIL))
            lights = telas.Lights(r)

            flashed = []  # every colour lit, in order: playbacks and presses
            previous, score = [], 0
            # The panel: with the record at 0 it shows the score twice.
            digits = telas.ink(r.wait_for(telas.tabuleiro(r), 60, "the board"),
                               telas.VALOR_PONTOS)
            self.assertTrue(sum(digits), "no score shown on the board")
            for rodada in range(1, ROUNDS + 1):
                cores, first_light = self.playback(r, lights, rodada)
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

            cores, _ = self.playback(r, lights, ROUNDS + 1)
            self.assertEqual(cores[:-1], previous)
            flashed += cores
            wrong = (cores[0] + 1) % 4
            r.click(*telas.PADS[wrong].centre)
            flashed.append(wrong)
            r.wait_for(telas.gameover(r), 30, "the game-over picture")
            shown = r.audio_mark()
            self.assertEqual(r.record(), str(score), "a miss changed the record file")

            # The buzz: two seconds of the recording after the picture showed.
            r.wait_audio(shown + 2 * rig.RATE)
            sound = r.audio()
            buzz = rig.tone_strength(sound, telas.GAMEOVER_FREQ, shown, shown + 2 * rig.RATE)
            pads = max(rig.tone_strength(sound, f, shown, shown + 2 * rig.RATE)
                       for f in telas.PAD_FREQS)
            self.assertGreater(buzz, 0.2, "the %g Hz buzz is not heard (strength %.3f)"
                               % (telas.GAMEOVER_FREQ, buzz))
            self.assertGreater(buzz, 3 * pads, "a pad tone outweighs the buzz")

            # Every light came with its tone, in order, the miss included.
            heard = telas.tones(sound, tones_from)
            colours = [c for c, _, _ in heard]
            self.assertEqual(colours[:len(flashed)], flashed,
                             "tones heard (colour, s, strength): %s" % heard)

            r.wait_for(menu, 40, "the menu after the game over")
            r.click(*telas.inside(telas.SAIR))
            self.assertEqual(r.wait_exit(30), 0)
            self.assertFalse(r.group_alive())


if __name__ == "__main__":
    rig.main()
