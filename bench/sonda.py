"""A fast look at the screen and a precise click, for timings finer than a
screenshot allows: small patches of the root window read straight from the
X server in well under a millisecond, and button events sent through XTEST
with the moment of the release known (the rig's X connection)."""

from rig.janela import ConexaoX


class Sonda:
    """One connection to `display`. Coordinates are the root window's: the
    rig's windows sit at its origin (there is no window manager)."""

    def __init__(self, display):
        self.x = ConexaoX(display)

    def fecha(self):
        self.x.fecha()

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.fecha()

    def rgb(self, x, y, w, h):
        """The patch as RGB bytes, row by row."""
        dados = self.x.rgb(self.x.raiz, x, y, w, h)
        if dados is None:
            raise RuntimeError("XGetImage of %d,%d %dx%d failed" % (x, y, w, h))
        return dados

    def brilho(self, x, y, w, h):
        """Mean of (r + g + b) / 3 over the patch, every other pixel."""
        dados, soma, n = self.rgb(x, y, w, h), 0, 0
        for linha in range(0, h, 2):
            pixels = dados[3 * w * linha:3 * w * (linha + 1)]
            soma += sum(pixels[0::6]) + sum(pixels[1::6]) + sum(pixels[2::6])
            n += len(pixels[0::6])
        return soma / (3.0 * n)

    def clica(self, x, y, botao=1, pressionado=0.02):
        """Moves the pointer to (x, y), presses `botao`, holds it
        `pressionado` s and releases it; returns time.monotonic() once the
        server has taken the release."""
        return self.x.clica(0, x, y, botao, pressionado)
