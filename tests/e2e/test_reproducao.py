"""The playback of a colour sequence (Fila::imprime through the helper
program `reproducao`): which pad lights, in what order, and which tone
sounds with each, as seen in screenshots and heard in the recording."""

import unittest

import rig
import telas


class Reproducao(unittest.TestCase):

    def start(self, cores):
        program = [rig.ARGS.reproducao] + [str(c) for c in cores]
        return rig.Rig(program, rig.ARGS.dados, stdin=True)

    def ready(self, r):
        """Waits for the plain board; returns the light detector."""
        r.wait_until(lambda: "pronto" in r.stdout(), 30, "'pronto' on stdout", seen=r.stdout)
        board = telas.tabuleiro(r)
        r.wait_for(board, 30, "the plain board")
        lights = telas.Lights(r)
        shot = r.screenshot()
        self.assertEqual(lights.lit(shot), frozenset(), "a pad is lit before the playback")
        return lights

    def finish(self, r):
        """Lets the helper close its window; returns imprime's result."""
        r.send_line("")
        self.assertEqual(r.wait_exit(30), 0, "helper exit status; stderr:\n" + r.stderr())
        return r.stdout().split()[-1]

    def test_sequence_lights_and_tones(self):
        cases = [[2, 3, 3, 0, 1], [0, 1, 2, 3]]
        for cores in cases:
            with self.subTest(cores=cores), self.start(cores) as r:
                lights = self.ready(r)
                mark = r.audio_mark()
                r.send_line("")
                seen = telas.watch(r, lights, lambda seen: "fim" in r.stdout(),
                                   30, "the playback of %s" % cores)
                self.assertEqual(lights.lit(r.screenshot()), frozenset(),
                                 "a pad stayed lit after the playback")
                self.assertEqual(self.finish(r), "1", "imprime's result")
                got = telas.flashes(seen)
                self.assertEqual(got, [frozenset([c]) for c in cores],
                                 "lit pads, one flash per colour")
                r.wait_audio(r.audio_mark() + rig.RATE // 4)
                heard = telas.tones(r.audio(), mark)
                self.assertEqual([t.cor for t in heard], cores,
                                 "tones heard: %s" % telas.describe(heard))
                for t in heard:
                    self.assertLess(t.length, 0.5, "a tone lasts %.2f s" % t.length)

    def test_back_button_stops_playback(self):
        cores = [1, 1, 1, 1]
        with self.start(cores) as r:
            lights = self.ready(r)
            r.send_line("")
            seen = telas.watch(r, lights, lambda seen: seen and seen[-1], 30, "the first flash")
            r.click(*telas.inside(telas.VOLTAR))
            seen += telas.watch(r, lights, lambda seen: "fim" in r.stdout(), 30, "the end")
            self.assertEqual(self.finish(r), "0", "imprime's result after the back button")
            got = telas.flashes(seen)
            self.assertTrue(1 <= len(got) <= 2 and set(got) == {frozenset([1])},
                            "flashes after the back button: %s" % got)


if __name__ == "__main__":
    rig.main(["--reproducao"])
