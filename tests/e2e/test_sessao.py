"""A session that ends: the X server goes away under the game, as it does
when the player logs out, on each of the game's screens. Nothing asks the
game to quit, and nothing kills it: it must end on its own within a few
seconds, with status 0 or 1 and at most one line on stderr, leave no
process behind, and keep its record file whole, a store cut short by a
dead disk included; a store on a disk that is only slow is finished
first. The same store finished when SIGTERM, SIGHUP or SIGINT end the
game."""

import os
import signal
import tempfile
import time
import unittest

import rig
import telas

# Time the game has, from its X server's end, to end as well.
FEW_SECONDS = 5.0


class Caminho:
    """The way to each screen, one step after another, with what the
    screens are compared with made at the start: the timed screens do not
    wait for the rig."""

    def __init__(self, r):
        self.r = r
        self.menu, self.difficulty = telas.menu(r), telas.dificuldade(r)
        self.loading, self.lights = telas.carregando(r), telas.Lights(r)
        self.gameover = telas.gameover(r)
        self.cor = None  # the colour of the first playback
        self.box = None

    def the_menu(self):
        self.r.wait_for(self.menu, 30, "the menu")

    def the_rules(self):
        self.r.click(*telas.inside(telas.REGRAS))
        self.r.wait_for(telas.regras(self.r), 30, "the rules")

    def the_difficulty(self):
        self.r.click(*telas.inside(telas.NOVO_JOGO))
        self.r.wait_for(self.difficulty, 30, "the difficulty choice")

    def the_loading(self):
        self.r.click(*telas.inside(telas.FACIL))
        self.r.wait_for(self.loading, 30, "the loading picture")

    def the_countdown(self):
        self.r.wait_for(lambda s: telas.countdown_pixels(s)[0] > 20, 30, "the countdown")

    def the_playback(self):
        shot = self.r.wait_for(lambda s: self.lights.lit(s), 30, "the first playback's light")
        self.cor = next(iter(self.lights.lit(shot)))

    def the_wait(self):
        """The light gone, and the pace's rest after it (0.8 s at the easy
        pace) over: the game sleeps until a press."""
        self.r.wait_for(lambda s: not self.lights.lit(s), 30, "the playback's end")
        time.sleep(2)

    def the_gameover(self):
        self.r.click(*telas.PADS[(self.cor + 1) % 4].centre)
        self.r.wait_for(self.gameover, 30, "the game-over picture")

    def a_store(self):
        """The right pad, worth a new record: its store waits in the slow
        disk's fsync (the sign of a reset's store before it cleared)."""
        sign = self.r.program_env["CROMAVEL_DISCO_LENTO"]
        if os.path.exists(sign):
            os.remove(sign)
        self.r.click(*telas.PADS[self.cor].centre)
        self.r.wait_until(lambda: os.path.exists(self.r.program_env["CROMAVEL_DISCO_LENTO"]), 30,
                          "the store of the new record", seen=self.r.record)

    def the_box(self):
        self.r.click(*telas.inside(telas.REINICIAR))
        self.box = self.r.wait_window("^Recorde Zerado$", 30)

    def the_box_closed(self):
        self.r.key(self.box, "Return")
        self.r.wait_window_gone("^Recorde Zerado$", 30)
        self.r.wait_for(self.menu, 30, "the menu after the box")


GAME = ["the_menu", "the_difficulty", "the_loading", "the_countdown", "the_playback", "the_wait"]

# How long the slow disk's fsync takes: a dead disk, or one slower than a
# network home at its worst but alive.
DEAD, SLOW = 60000, 800

# name, the record file before, the steps, what the record file may hold at
# the end, and the slow disk's delay (None: the plain disk).
CASES = [
    ("the menu", "5", ["the_menu"], {"5"}, None),
    ("the rules", "5", ["the_menu", "the_rules"], {"5"}, None),
    ("the difficulty choice", "5", GAME[:2], {"5"}, None),
    ("the loading bar", "5", GAME[:3], {"5"}, None),
    ("the countdown", "5", GAME[:4], {"5"}, None),
    ("the playback", "5", GAME[:5], {"5"}, None),
    ("the wait for a press", "5", GAME, {"5"}, None),
    ("the game-over hold", "5", GAME + ["the_gameover"], {"5"}, None),
    # The old number or the new one, never anything else; and the end does
    # not wait for a dead disk for ever.
    ("a new record's store on a dead disk", "0", GAME + ["a_store"], {"0", "1"}, DEAD),
    # A record the board has shown is on disk before the end.
    ("a new record's store on a slow disk", "0", GAME + ["a_store"], {"1"}, SLOW),
    ("the record reset's message box", "5", ["the_menu", "the_box"], {"0"}, None),
    ("the menu after that box", "5", ["the_menu", "the_box", "the_box_closed"], {"0"}, None),
    # The box's toolkit, once started, does not take the loss over.
    ("a new record's store after that box", "5",
     ["the_menu", "the_box", "the_box_closed"] + GAME[1:] + ["a_store"], {"1"}, SLOW),
]


def slow_disk(sign, delay):
    """The game's environment for a slow disk of `delay` ms (None: none),
    its sign that a store has begun made in the folder `sign`."""
    if delay is None:
        return {}
    return {"LD_PRELOAD": rig.ARGS.disco_lento,
            "CROMAVEL_DISCO_LENTO": os.path.join(sign, "store-begun"),
            "CROMAVEL_DISCO_LENTO_MS": str(delay)}


class Sessao(unittest.TestCase):

    def test_the_game_ends_with_its_display(self):
        for name, before, steps, after, delay in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as sign:
                with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record=before,
                             env=slow_disk(sign, delay)) as r:
                    self.end_on(r, name, steps, after, r.end_display, (0, 1), 1)

    def test_a_signal_ends_the_game_once_its_record_is_stored(self):
        """A shutdown (SIGTERM), a lost terminal (SIGHUP) or Ctrl+C in it
        (SIGINT) just after a new record, while its store waits on a slow
        disk: the game ends as the signal ends it, silently, and the record
        is on disk."""
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            name = "%s after a new record" % sig.name
            with self.subTest(name), tempfile.TemporaryDirectory() as sign:
                with rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, record="0",
                             env=slow_disk(sign, SLOW)) as r:
                    self.end_on(r, name, GAME + ["a_store"], {"1"},
                                lambda: r.program_proc.send_signal(sig), (-sig,), 0)

    def end_on(self, r, name, steps, after, end, statuses, most_lines):
        caminho = Caminho(r)
        for step in steps:
            getattr(caminho, step)()
        told = time.monotonic()
        end()
        try:
            status = r.program_proc.wait(FEW_SECONDS)
        except Exception:
            r.fail("on %s: still running %.0f s after its end began" % (name, FEW_SECONDS))
        rig.say("e2e: on %s the game ended %.3f s after its end began, with status %d"
                % (name, time.monotonic() - told, status))
        lines = [l for l in r.stderr().splitlines() if l.strip()]
        self.assertIn(status, statuses, "on %s: exit status; stderr:\n%s" % (name, r.stderr()))
        self.assertLessEqual(len(lines), most_lines, "on %s: stderr:\n%s" % (name, r.stderr()))
        self.assertFalse(r.group_alive(), "on %s: a process of the game outlived it" % name)
        self.assertIn(r.record(), after, "on %s: the record file" % name)


if __name__ == "__main__":
    rig.main(extra=("--disco-lento",))
