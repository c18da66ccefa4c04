"""The X side of a run: finding windows, reading their names and size,
real input through XTEST, the window manager's close request, a window
laid over the others, and screenshots. Pictures and clicks go through libX11 and libXtst (ctypes) on
one connection of the rig's own, so a look at the screen costs a few
milliseconds even on a busy machine, where starting an ImageMagick process
for each took up to a second and missed a pad lit for 0.8 s; xdotool is
kept for finding windows and for keys."""

import contextlib
import ctypes
import ctypes.util
import subprocess
import time

from .espera import RigError, wait_until
from .imagens import Image


def _biblioteca(nome, padrao):
    return ctypes.CDLL(ctypes.util.find_library(nome) or padrao)


class _XClient(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("l", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClient), ("pad", ctypes.c_long * 24)]


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, as far as they are read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong),
                ("blue_mask", ctypes.c_ulong)]


_x11 = _biblioteca("X11", "libX11.so.6")
_xtst = _biblioteca("Xtst", "libXtst.so.6")
_u, _i, _l, _p = ctypes.c_uint, ctypes.c_int, ctypes.c_ulong, ctypes.c_void_p
_x11.XOpenDisplay.restype = _p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [_p]
_x11.XDefaultRootWindow.restype = _l
_x11.XDefaultRootWindow.argtypes = [_p]
_x11.XInternAtom.restype = _l
_x11.XInternAtom.argtypes = [_p, ctypes.c_char_p, _i]
_x11.XSendEvent.argtypes = [_p, _l, _i, ctypes.c_long, ctypes.POINTER(_XEvent)]
_x11.XFlush.argtypes = [_p]
_x11.XSync.argtypes = [_p, _i]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [_p, _l, _i, _i, _u, _u, _l, _i]
_x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
_x11.XGetGeometry.argtypes = [_p, _l, ctypes.POINTER(_l), ctypes.POINTER(_i), ctypes.POINTER(_i),
                              ctypes.POINTER(_u), ctypes.POINTER(_u), ctypes.POINTER(_u),
                              ctypes.POINTER(_u)]
_x11.XTranslateCoordinates.argtypes = [_p, _l, _l, _i, _i, ctypes.POINTER(_i),
                                       ctypes.POINTER(_i), ctypes.POINTER(_l)]
_x11.XCreateSimpleWindow.restype = _l
_x11.XCreateSimpleWindow.argtypes = [_p, _l, _i, _i, _u, _u, _u, _l, _l]
_x11.XMapRaised.argtypes = [_p, _l]
_x11.XDestroyWindow.argtypes = [_p, _l]
_xtst.XTestFakeMotionEvent.argtypes = [_p, _i, _i, _i, _l]
_xtst.XTestFakeButtonEvent.argtypes = [_p, _u, _i, _l]
_ALL_PLANES, _Z_PIXMAP = 0xFFFFFFFF, 2

# Xlib's own handler ends the process on any protocol error, such as asking
# for a window that has just gone; this one keeps the last error and lets the
# call fail, so the rig can say what happened.
_ERRO = []


@ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
def _guarda_erro(_dpy, _evento):
    _ERRO.append(True)
    return 0


_x11.XSetErrorHandler(_guarda_erro)


class ConexaoX:
    """One connection to an X display: pictures of windows or of the root
    window's patches, and XTEST input. Close it before the server ends:
    Xlib ends the process when a live connection loses its server."""

    def __init__(self, display):
        self.dpy = _x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RigError("cannot open X display " + display)
        self.raiz = _x11.XDefaultRootWindow(self.dpy)

    def fecha(self):
        if self.dpy:
            _x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.fecha()

    def tamanho(self, janela):
        """(width, height) of a window, or None when it is gone (or this
        connection is closed)."""
        if not self.dpy:
            return None
        root, x, y, w, h, borda, prof = _l(), _i(), _i(), _u(), _u(), _u(), _u()
        del _ERRO[:]
        ok = _x11.XGetGeometry(self.dpy, janela, ctypes.byref(root), ctypes.byref(x),
                               ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                               ctypes.byref(borda), ctypes.byref(prof))
        return (w.value, h.value) if ok and not _ERRO else None

    def rgb(self, janela, x, y, w, h):
        """The rectangle of `janela` as RGB bytes, row by row; None when the
        server cannot give it (the window is gone or unmapped, or this
        connection is closed)."""
        if not self.dpy:
            return None
        del _ERRO[:]
        img = _x11.XGetImage(self.dpy, janela, x, y, w, h, _ALL_PLANES, _Z_PIXMAP)
        if not img:
            return None
        try:
            i = img.contents
            if (i.bits_per_pixel, i.byte_order, i.red_mask, i.blue_mask) != (32, 0, 0xFF0000, 0xFF):
                raise RigError("unexpected X pixel format: %d bits, byte order %d, masks %x/%x"
                               % (i.bits_per_pixel, i.byte_order, i.red_mask, i.blue_mask))
            linha = i.bytes_per_line
            dados = ctypes.string_at(i.data, linha * h)
        finally:
            _x11.XDestroyImage(img)
        if linha != 4 * w:
            dados = b"".join(dados[k * linha:k * linha + 4 * w] for k in range(h))
        saida = bytearray(3 * w * h)
        saida[0::3], saida[1::3], saida[2::3] = dados[2::4], dados[1::4], dados[0::4]
        return bytes(saida)

    def imagem(self, janela):
        """The whole window as an Image, or None when it is gone."""
        tamanho = self.tamanho(janela)
        dados = tamanho and self.rgb(janela, 0, 0, *tamanho)
        return Image(tamanho[0], tamanho[1], dados) if dados else None

    def tela(self, x, y, w, h):
        """A rectangle of the whole screen (the root window, with every
        window on it) as an Image. The rig's windows sit at its origin, as
        there is no window manager."""
        dados = self.rgb(self.raiz, x, y, w, h)
        if dados is None:
            raise RigError("no picture of the screen's %d,%d %dx%d" % (x, y, w, h))
        return Image(w, h, dados)

    @contextlib.contextmanager
    def coberta(self, x, y, w, h, cor=0xFFFFFF):
        """A plain window over that rectangle for as long as the block lasts,
        as another program's window would lie over the game's; leaving the
        block uncovers what was under it."""
        janela = _x11.XCreateSimpleWindow(self.dpy, self.raiz, x, y, w, h, 0, 0, cor)
        _x11.XMapRaised(self.dpy, janela)
        _x11.XSync(self.dpy, 0)
        try:
            yield
        finally:
            _x11.XDestroyWindow(self.dpy, janela)
            _x11.XSync(self.dpy, 0)

    def clica(self, janela, x, y, botao=1, pressionado=0.02):
        """Moves the pointer to (x, y) of `janela` (the root when 0), presses
        `botao`, holds it `pressionado` s and releases it; returns
        time.monotonic() once the server has taken the release."""
        rx, ry, filho = _i(x), _i(y), _l()
        if janela:
            _x11.XTranslateCoordinates(self.dpy, janela, self.raiz, x, y, ctypes.byref(rx),
                                       ctypes.byref(ry), ctypes.byref(filho))
        _xtst.XTestFakeMotionEvent(self.dpy, -1, rx.value, ry.value, 0)
        _xtst.XTestFakeButtonEvent(self.dpy, botao, 1, 0)
        _x11.XSync(self.dpy, 0)
        time.sleep(pressionado)
        _xtst.XTestFakeButtonEvent(self.dpy, botao, 0, 0)
        _x11.XSync(self.dpy, 0)
        return time.monotonic()

    def pede_fechar(self, janela):
        """Sends WM_DELETE_WINDOW to `janela`, as a window manager does when
        the user presses the title bar's close button."""
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = janela
        ev.xclient.message_type = _x11.XInternAtom(self.dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = _x11.XInternAtom(self.dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        if not _x11.XSendEvent(self.dpy, janela, 0, 0, ctypes.byref(ev)):
            raise RigError("XSendEvent failed")
        _x11.XFlush(self.dpy)


class Tela:
    """One X display, reached with the environment `env` (xdotool, xprop)
    and through a connection of its own (pictures, clicks); fecha() closes
    that connection."""

    def __init__(self, display, env):
        self.display, self.env = display, env
        self.x = ConexaoX(display)

    def fecha(self):
        self.x.fecha()

    def run(self, argv, timeout=60, input=None):
        return subprocess.run(argv, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout, input=input)

    def xdotool(self, *args, check=True):
        res = self.run(["xdotool"] + [str(a) for a in args])
        if check and res.returncode != 0:
            raise RigError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                      res.stderr.decode(errors="replace")))
        return res.stdout.decode(errors="replace").strip()

    def windows(self, name_regex, visible=True):
        """Ids of the windows whose name matches, now."""
        args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", name_regex]
        return [int(w) for w in self.xdotool(*args, check=False).split()]

    def wait_window(self, name_regex, timeout, visible=True):
        """Id of the first window whose name matches, within `timeout` s."""
        return wait_until(lambda: self.windows(name_regex, visible), timeout,
                          "a window named %r" % name_regex, interval=0.1)[0]

    def wait_window_gone(self, name_regex, timeout):
        wait_until(lambda: not self.windows(name_regex), timeout,
                   "no window named %r" % name_regex, interval=0.1,
                   seen=lambda: "windows %s" % self.windows(name_regex))

    def window_exists(self, window):
        return self.x.tamanho(window) is not None

    def title(self, window):
        """The window's names as (WM_NAME, _NET_WM_NAME), read with xprop."""
        out = self.run(["xprop", "-id", str(window), "WM_NAME", "_NET_WM_NAME"]).stdout
        names = {}
        for line in out.decode("utf-8", "replace").splitlines():
            key, sep, value = line.partition(" = ")
            if sep:
                names[key.split("(")[0]] = value.strip().strip('"')
        return names.get("WM_NAME"), names.get("_NET_WM_NAME")

    def geometry(self, window):
        """(width, height) of the window."""
        tamanho = self.x.tamanho(window)
        if tamanho is None:
            raise RigError("window %s is gone" % window)
        return tamanho

    def click(self, window, x, y, button=1):
        """Moves the pointer to (x, y) in window coordinates and clicks;
        returns once the X server has taken the release."""
        self.x.clica(window, x, y, button)

    def key(self, window, key):
        """Focuses `window` and types `key` (real key events through XTEST)."""
        self.xdotool("windowfocus", "--sync", window, "key", key)

    def close_request(self, window):
        self.x.pede_fechar(window)

    def grab(self):
        """A connection of its own for looks at the whole screen
        (ConexaoX.tela), to use in a `with` block."""
        return ConexaoX(self.display)

    def covered(self, rect):
        """A window over `rect` (x, y, w, h) while the `with` block lasts."""
        return self.x.coberta(*rect)

    def screenshot(self, window):
        """The window's picture; RigError when the window is gone."""
        shot = self.x.imagem(window)
        if shot is None:
            raise RigError("screenshot of window %s: %s" % (
                window, "the window is gone" if not self.window_exists(window) else
                "the X server gave no picture"))
        return shot
