"""The built game installed into a temporary root, as `make install` does
with DESTDIR, for the tests of the installed tree. Python 3 standard
library only."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

# Paths under the prefix: Debian's games layout.
COMANDO = "games/cromavel"
PROGRAMA = "lib/games/cromavel/cromavel"
DADOS = "share/games/cromavel"
PASTAS_DE_DADOS = ("images", "sounds", "fonts")
# The catalogs, apart from the data; the player's folder links to them too.
CATALOGOS = "share/locale"


def ambiente_sem_tela(**extra):
    """The environment with no display and no sound server: the game then
    stops at once (status 1, one line), after the launcher has done its part."""
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("DISPLAY", "WAYLAND_", "XDG_", "PULSE_", "HOME", "LC_"))
           and k not in ("LANG", "LANGUAGE")}
    env["LC_ALL"] = "C.UTF-8"
    for nome, valor in extra.items():
        if valor is not None:
            env[nome] = valor
    return env


class Instalacao:
    """One install under a fresh temporary folder, readable by every user
    (the tests also play as an unprivileged one). `manifesto` holds the
    files CMake says it wrote, as absolute paths under the prefix."""

    def __init__(self, construcao, prefixo="/usr/local"):
        self.tmp = tempfile.mkdtemp(prefix="cromavel-instalacao-")
        os.chmod(self.tmp, 0o755)
        self.raiz = os.path.join(self.tmp, "raiz")
        self.prefixo = prefixo
        # Its own component, so the manifest written is not the one that
        # make uninstall reads.
        subprocess.run(["cmake", "--install", construcao, "--prefix", prefixo,
                        "--component", "cromavel"],
                       env=dict(os.environ, DESTDIR=self.raiz), check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        with open(os.path.join(construcao, "install_manifest_cromavel.txt")) as f:
            self.manifesto = [linha for linha in f.read().splitlines() if linha]

    @property
    def base(self):
        """The installed prefix's folder."""
        return self.raiz + self.prefixo

    def caminho(self, rel):
        """A path under the installed prefix."""
        return os.path.join(self.base, rel)

    @property
    def comando(self):
        return self.caminho(COMANDO)

    @property
    def dados(self):
        return self.caminho(DADOS)

    def pasta(self, nome):
        """A new folder beside the install, readable by every user."""
        caminho = os.path.join(self.tmp, nome)
        os.makedirs(caminho, mode=0o755)
        os.chmod(caminho, 0o755)
        return caminho

    def remove(self):
        shutil.rmtree(self.tmp, ignore_errors=True)


def arvore(pasta):
    """Everything under `pasta`: {relative path: ("dir",) | ("link", target)
    | ("file", bytes)}; {} when it does not exist."""
    tudo = {}
    for raiz, pastas, arquivos in os.walk(pasta):
        for nome in pastas + arquivos:
            caminho = os.path.join(raiz, nome)
            rel = os.path.relpath(caminho, pasta)
            if os.path.islink(caminho):
                tudo[rel] = ("link", os.readlink(caminho))
            elif os.path.isdir(caminho):
                tudo[rel] = ("dir",)
            else:
                with open(caminho, "rb") as f:
                    tudo[rel] = ("file", f.read())
    return tudo


def estado(caminho):
    """A file's content and time of change, or None when it is missing."""
    try:
        with open(caminho, "rb") as f:
            return f.read(), os.stat(caminho).st_mtime_ns
    except FileNotFoundError:
        return None


def principal(extra=()):
    """Runs the calling module's unittest cases with --construcao (the build
    folder) and --fonte (the source tree), plus the named extra options,
    which end up as attributes of the module's ARGS."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--construcao", required=True, help="the build folder")
    parser.add_argument("--fonte", required=True, help="the source tree")
    for nome in extra:
        parser.add_argument(nome, required=True)
    args, resto = parser.parse_known_args()
    sys.modules["__main__"].ARGS = args
    unittest.main(argv=[sys.argv[0]] + resto, verbosity=2)
