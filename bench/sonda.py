"""A fast look at the screen and a precise click, for timings finer than a
screenshot allows: small patches read straight from the X server
(XGetImage) in well under a millisecond, and button events sent through
XTEST with the moment of the release known (libX11 and libXtst through
ctypes)."""

import ctypes
import ctypes.util
import time


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _biblioteca(nome, padrao):
    return ctypes.CDLL(ctypes.util.find_library(nome) or padrao)


_x11 = _biblioteca("X11", "libX11.so.6")
_xtst = _biblioteca("Xtst", "libXtst.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                       ctypes.c_int, ctypes.c_ulong]
_xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
_TODOS_OS_PLANOS, _Z_PIXMAP = 0xFFFFFFFF, 2


class Sonda:
    """One connection to `display`. Coordinates are the root window's: the
    rig's windows sit at its origin (there is no window manager)."""

    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError("cannot open X display " + display)
        self.raiz = _x11.XDefaultRootWindow(self.dpy)

    def fecha(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.fecha()

    def brilho(self, x, y, w, h):
        """Mean of (r + g + b) / 3 over the patch, every other pixel."""
        img = _x11.XGetImage(self.dpy, self.raiz, x, y, w, h, _TODOS_OS_PLANOS, _Z_PIXMAP)
        if not img:
            raise RuntimeError("XGetImage of %d,%d %dx%d failed" % (x, y, w, h))
        try:
            i = img.contents
            if i.bits_per_pixel != 32:
                raise RuntimeError("expected 32 bits per pixel, got %d" % i.bits_per_pixel)
            dados = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        finally:
            _x11.XDestroyImage(img)
        soma = n = 0
        for linha in range(0, h, 2):
            bgrx = dados[linha * i.bytes_per_line:linha * i.bytes_per_line + 4 * w]
            soma += sum(bgrx[0::8]) + sum(bgrx[1::8]) + sum(bgrx[2::8])
            n += len(bgrx[0::8])
        return soma / (3.0 * n)

    def rgb(self, x, y, w, h):
        """The patch as RGB bytes, row by row."""
        img = _x11.XGetImage(self.dpy, self.raiz, x, y, w, h, _TODOS_OS_PLANOS, _Z_PIXMAP)
        if not img:
            raise RuntimeError("XGetImage of %d,%d %dx%d failed" % (x, y, w, h))
        try:
            i = img.contents
            dados = ctypes.string_at(i.data, i.bytes_per_line * i.height)
        finally:
            _x11.XDestroyImage(img)
        saida = bytearray(3 * w * h)
        for linha in range(h):
            bgrx = dados[linha * i.bytes_per_line:linha * i.bytes_per_line + 4 * w]
            pedaco = saida[3 * w * linha:3 * w * (linha + 1)]
            pedaco[0::3], pedaco[1::3], pedaco[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
            saida[3 * w * linha:3 * w * (linha + 1)] = pedaco
        return bytes(saida)

    def clica(self, x, y, botao=1, pressionado=0.02):
        """Moves the pointer to (x, y), presses `botao`, holds it
        `pressionado` s and releases it; returns time.monotonic() once the
        server has taken the release."""
        _xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, botao, 1, 0)
        _x11.XSync(self.dpy, 0)
        time.sleep(pressionado)
        _xtst.XTestFakeButtonEvent(self.dpy, botao, 0, 0)
        _x11.XSync(self.dpy, 0)
        return time.monotonic()
