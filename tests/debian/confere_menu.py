"""Does a screen show the game's menu? Called by scripts/distro.sh with the
X server's screen dump, the window's place and size, the installed data
folder whose pictures make the reference, and a PNG to save the window to:

    confere_menu.py SCREEN.xwd X Y W H DATA_DIR WINDOW.png

Exits 0 when the window is the menu, 1 (saying how it differs) otherwise."""

import os
import subprocess
import sys
import types

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

import rig  # noqa: E402
import telas  # noqa: E402


def principal(tela, x, y, w, h, dados, png):
    if (int(w), int(h)) != (rig.WIDTH, rig.HEIGHT):
        print("the window is %sx%s, not %dx%d" % (w, h, rig.WIDTH, rig.HEIGHT), file=sys.stderr)
        return 1
    subprocess.run([rig.CONVERT, "xwd:" + tela, "-crop", "%sx%s+%s+%s" % (w, h, x, y),
                    "+repage", png], check=True, timeout=rig.imagens.LIMITE)
    # The installed data stands where the rig's run folder would.
    dados_instalados = types.SimpleNamespace(
        data=dados, remove=set(), garble=set(), truncate=set(), scale=1,
        path=lambda rel: os.path.join(dados, rel),
        unreadable=lambda rel: False,
        exists=lambda rel: os.path.exists(os.path.join(dados, rel)))
    menu = telas.menu(dados_instalados)
    shot = rig.decode(png)
    if menu(shot):
        return 0
    print(menu.explain(shot), file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(principal(*sys.argv[1:]))
