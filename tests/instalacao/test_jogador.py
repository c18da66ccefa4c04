"""Players of the installed game, end to end: the real program started by
the installed `cromavel` from an unrelated folder, under the rig's X and
sound servers (tests/e2e/rig/). Two players keep two records; when the
player's folder cannot be made the game still starts, with every picture,
and nothing in the home changes."""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import instalacao  # noqa: E402
import rig  # noqa: E402
import telas  # noqa: E402
from instalacao import Instalacao, arvore, estado  # noqa: E402
from jogada import abre, sai, uma_partida  # noqa: E402

ARGS = None
SEM_RECORDE = "o recorde não será guardado"  # the launcher's fallback line
COMO_NINGUEM = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


class Jogador(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        cls.inst = Instalacao(ARGS.construcao, prefixo="/usr")
        # A record made by `make run` must never be touched.
        cls.recorde_da_construcao = os.path.join(ARGS.construcao, "run", "recordes", "recordes.txt")
        cls.antes = estado(cls.recorde_da_construcao)

    @classmethod
    def tearDownClass(cls):
        cls.inst.remove()

    def tearDown(self):
        self.assertEqual(estado(self.recorde_da_construcao), self.antes,
                         "the build's own record changed")

    def jogo(self, argv=None, **kw):
        return rig.Rig(argv or [self.inst.comando], self.inst.dados, bare=True, **kw)

    def test_two_players_two_records(self):
        casa_a, casa_b = self.inst.pasta("casa-a"), self.inst.pasta("casa-b")
        dados_b = os.path.join(casa_b, "meus-dados")
        recorde_a = os.path.join(casa_a, ".local/share/cromavel/recordes/recordes.txt")
        recorde_b = os.path.join(dados_b, "cromavel/recordes/recordes.txt")

        # Each run starts in the rig's own empty working folder.
        with self.jogo(env={"HOME": casa_a}) as r:
            uma_partida(self, r, recorde_a)
        marca_a = estado(recorde_a)

        with self.jogo(env={"HOME": casa_b, "XDG_DATA_HOME": dados_b}) as r:
            uma_partida(self, r, recorde_b, musica=False)
            self.assertEqual(os.listdir(r.workdir), [], "the working folder was written")

        self.assertEqual(estado(recorde_a), marca_a, "the second player touched the first's record")
        self.assertEqual(estado(recorde_b)[0], b"1")
        # (The sound server's client keeps its cookie in ~/.config.)
        self.assertFalse(os.path.exists(os.path.join(casa_b, ".local")),
                         "XDG_DATA_HOME was not followed")

    def test_launcher_failures(self):
        def sem_casa(casa):
            return {"HOME": None}, None

        def casa_de_outro(casa):
            # Owned by root, so the unprivileged player cannot write in it.
            return {"HOME": casa}, COMO_NINGUEM

        def arquivo_no_lugar(casa):
            os.makedirs(os.path.join(casa, ".local/share"))
            with open(os.path.join(casa, ".local/share/cromavel"), "w") as f:
                f.write("meu arquivo")
            return {"HOME": casa}, None

        def pasta_images_propria(casa):
            os.makedirs(os.path.join(casa, ".local/share/cromavel/images"))
            with open(os.path.join(casa, ".local/share/cromavel/images/foto.png"), "w") as f:
                f.write("minha foto")
            return {"HOME": casa}, None

        cases = [
            # name, set-up of the home (gives env, a wrapper), the reason the
            # launcher gives (None: the game does not start)
            ("no HOME", sem_casa, "HOME não está definida"),
            ("read-only home", casa_de_outro, "(Permission denied)"),
            ("a file where the folder should be", arquivo_no_lugar, "(File exists)"),
            ("the player's own images folder", pasta_images_propria,
             "cromavel/images já existe"),
            ("unknown argument", lambda casa: ({"HOME": casa}, None), None),
        ]
        for n, (nome, prepara, motivo) in enumerate(cases):
            with self.subTest(nome):
                casa = self.inst.pasta("casa-falha-%d" % n)
                env, prefixo = prepara(casa)
                inicia = motivo is not None
                argv = (prefixo or []) + [self.inst.comando] + ([] if inicia else ["--jogar"])
                antes = arvore(casa)
                opcoes = dict(sound=False) if inicia else dict(x=False, sound=False, window=False)
                with self.jogo(argv, env=env, **opcoes) as r:
                    if inicia:
                        abre(self, r, telas.menu(r))
                        # The launcher's one line comes first; the game may
                        # add its own warnings after it.
                        linhas = r.stderr().splitlines()
                        self.assertTrue(linhas and SEM_RECORDE in linhas[0] and motivo in linhas[0],
                                        "the launcher's line first; stderr:\n" + r.stderr())
                        self.assertEqual(sum(motivo in l for l in linhas), 1, r.stderr())
                        self.assertEqual(sum(SEM_RECORDE in l for l in linhas), 1,
                                         "the game said it again; stderr:\n" + r.stderr())
                        sai(self, r)
                    else:
                        self.assertEqual(r.wait_exit(30), 2)
                        linhas = r.stderr().splitlines()
                        self.assertEqual(len(linhas), 1, r.stderr())
                        self.assertIn("--jogar", linhas[0])
                self.assertEqual(arvore(casa), antes, "the home changed")


if __name__ == "__main__":
    instalacao.principal()
