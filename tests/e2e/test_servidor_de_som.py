"""The sound server goes away under the game and a new one starts, as a
desktop's restart of it (or a crash and its restart) does, on PulseAudio
and on PipeWire's PulseAudio server: under the menu, and during a game.
Meanwhile no core is kept busy and the game says once that it runs
silent; with the new server the menu's music plays on, and in a game the
next pad's tone is heard."""

import os
import time
import unittest

import rig
import telas
from tabuleiro import ARQUIVOS

TICKS = os.sysconf("SC_CLK_TCK")
LINE = "servidor de som"


def busy(r, seconds):
    """Share of one core the game used over `seconds` s (every thread)."""
    def cpu():
        with open("/proc/%d/stat" % r.program_proc.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS
    start, t0 = cpu(), time.monotonic()
    time.sleep(seconds)
    return (cpu() - start) / (time.monotonic() - t0)


class ServidorDeSom(unittest.TestCase):

    def gone(self, r, what):
        """The server ended: the game keeps no core busy (a thread writing
        to the lost server spins a whole one) and says so once."""
        r.end_sound()
        time.sleep(1.0)
        share = busy(r, 3.0)
        self.assertLess(share, 0.5, "%s: the game keeps %.0f %% of a core busy with the "
                        "sound server gone" % (what, 100 * share))
        r.wait_until(lambda: LINE in r.stderr(), 10, "the line about the sound server")
        self.assertEqual(r.stderr().count(LINE), 1, r.stderr())

    def music_plays_on(self, r, what):
        """In the new server's recording, within 10 s: the menu's music,
        from wherever it had got to, at about the file's level. Three
        seconds of it are each looked for in the file, and the best match
        counts, as a dropout on a busy machine spoils the one it falls in."""
        music = rig.read_wav(r.path(ARQUIVOS["musica"]))
        r.wait_until(lambda: rig.loud_parts(r.audio()), 10, "%s: sound in the new server" % what)
        start = rig.loud_parts(r.audio())[0][0]
        r.wait_audio(start + 4 * rig.RATE)
        rec = r.audio()
        best = (0.0, None, None)
        for second in range(3):
            piece = rec[start + second * rig.RATE + rig.RATE // 2:
                        start + (second + 1) * rig.RATE + rig.RATE // 2]
            at, corr = rig.locate(music, piece, 0, len(music))
            if at is not None and corr > best[0]:
                best = (corr, at, piece)
        corr, at, piece = best
        self.assertGreater(corr, 0.99, "%s: what the new server plays is not the music "
                           "(best correlation %.4f)" % (what, corr))
        ratio = rig.rms(piece) / rig.rms(music, at, at + len(piece))
        self.assertTrue(0.25 <= ratio <= 1.5, "%s: music level %.2f of the file's" % (what, ratio))

    def test_under_the_menu(self):
        for kind in (True, "pipewire"):
            with self.subTest(server="PipeWire" if kind == "pipewire" else "PulseAudio"), \
                    rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", sound=kind) as r:
                r.wait_for(telas.menu(r), 30, "the menu")
                r.wait_until(lambda: rig.loud_parts(r.audio()), 10, "the music")
                self.gone(r, "under the menu")
                r.restart_sound()
                self.music_plays_on(r, "under the menu")
                r.click(*telas.inside(telas.SAIR))
                self.assertEqual(r.wait_exit(30), 0)

    def test_during_a_game(self):
        for kind in (True, "pipewire"):
            with self.subTest(server="PipeWire" if kind == "pipewire" else "PulseAudio"), \
                    rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0", sound=kind) as r:
                menu, lights = telas.menu(r), telas.Lights(r)
                r.wait_for(menu, 30, "the menu")
                r.click(*telas.inside(telas.NOVO_JOGO))
                r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
                r.click(*telas.inside(telas.DIFICIL))
                r.wait_for(lambda s: telas.countdown_pixels(s)[0] > 20, 60, "the countdown")
                # Gone during the countdown; the first playback runs silent.
                self.gone(r, "during a game")
                seen = telas.watch(r, lights, lambda seen: telas.flashes(seen) and not seen[-1],
                                   60, "the first playback")
                cor = next(iter(telas.flashes(seen)[0]))
                r.restart_sound()
                time.sleep(3.0)  # the game finds the new server meanwhile
                heard = telas.press_heard(r, lights, cor)
                self.assertTrue(heard and heard[0].cor == cor,
                                "after the press, tones heard: %s" % telas.describe(heard))
                r.click(*telas.inside(telas.VOLTAR))
                r.wait_for(menu, 30, "the menu after the back button")
                r.click(*telas.inside(telas.SAIR))
                self.assertEqual(r.wait_exit(30), 0)


if __name__ == "__main__":
    rig.main()
