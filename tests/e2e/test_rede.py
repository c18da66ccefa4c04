"""The record on a network home whose file system refuses locks and hard
links (an NFS home without a lock manager, say), played on the real game:
the stand-in disco_de_rede (preloaded) makes every flock and link fail.
The record is still made, stored and reset, and stderr says once that it
is kept without a lock."""

import errno
import os
import unittest

import rig
import telas


class Rede(unittest.TestCase):

    def test_lock_and_link_refused(self):
        casos = [("ENOLCK, EIO", errno.ENOLCK, errno.EIO),
                 ("EINVAL, ENOSYS", errno.EINVAL, errno.ENOSYS)]
        for nome, trava, liga in casos:
            env = {"LD_PRELOAD": rig.ARGS.disco, "DISCO_FLOCK": str(trava),
                   "DISCO_LINK": str(liga)}
            # No record file yet: the game makes it, without a hard link.
            with self.subTest(nome), rig.Rig(rig.ARGS.jogo, rig.ARGS.dados, env=env) as r:
                menu, lights, board = telas.menu(r), telas.Lights(r), telas.tabuleiro(r)
                r.wait_for(menu, 30, "the menu")
                r.click(*telas.inside(telas.NOVO_JOGO))
                r.wait_for(telas.dificuldade(r), 30, "the difficulty choice")
                r.click(*telas.inside(telas.FACIL))
                r.wait_for(board, 60, "the board")
                self.assertEqual(r.record(), "0")
                seen = telas.watch(r, lights, lambda s: telas.flashes(s) and not s[-1], 60,
                                   "round 1's playback")
                cor = next(iter(telas.flashes(seen)[0]))
                r.click(*telas.PADS[cor].centre)
                r.wait_until(lambda: r.record() == "1", 10, "the record file to hold 1",
                             seen=r.record)
                r.click(*telas.inside(telas.VOLTAR))
                r.wait_for(menu, 30, "the menu after the back button")

                r.click(*telas.inside(telas.REINICIAR))
                box = r.wait_window("^Recorde Zerado$", 30)
                self.assertEqual(r.record(), "0")
                r.key(box, "Return")
                r.wait_window_gone("^Recorde Zerado$", 30)
                r.wait_for(menu, 30, "the menu after the box")
                r.click(*telas.inside(telas.SAIR))
                self.assertEqual(r.wait_exit(30), 0)

                avisos = [l for l in r.stderr().splitlines() if "trava" in l]
                self.assertEqual(len(avisos), 1, "stderr: %r" % r.stderr())
                self.assertIn("recordes/recordes.txt", avisos[0])
                self.assertEqual(sorted(os.listdir(r.path("recordes"))), ["recordes.txt"],
                                 "copies left beside the record")


if __name__ == "__main__":
    rig.main(["--disco"])
