"""The X side of a run: finding windows, reading their names and size,
real input through XTEST (xdotool), the window manager's close request, a
window laid over the others, and screenshots (ImageMagick's import, or the
screen's pixels read straight from the X server when speed matters)."""

import contextlib
import ctypes
import ctypes.util
import os
import subprocess

from .espera import RigError, wait_until
from .imagens import Image

IMPORT = "/usr/bin/import" if os.path.exists("/usr/bin/import") else "import"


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
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


def _x11():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XGetImage.restype = ctypes.POINTER(_XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
    x11.XCreateSimpleWindow.restype = ctypes.c_ulong
    x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    for name in ("XMapRaised", "XDestroyWindow"):
        getattr(x11, name).argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    return x11


class Grab:
    """One connection to an X display for fast looks at the screen: the
    root window's pixels, with every window on it, in a few milliseconds
    (import takes a tenth of a second). Coordinates are the root's; the
    rig's windows sit at its origin, as there is no window manager."""

    def __init__(self, display):
        self.x11 = _x11()
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RigError("cannot open X display " + display)
        self.root = self.x11.XDefaultRootWindow(self.dpy)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    def image(self, x, y, w, h):
        """The rectangle as an Image."""
        img = self.x11.XGetImage(self.dpy, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not img:
            raise RigError("XGetImage of %d,%d %dx%d failed" % (x, y, w, h))
        try:
            i = img.contents
            if i.bits_per_pixel != 32:
                raise RigError("expected 32 bits per pixel, got %d" % i.bits_per_pixel)
            raw = ctypes.string_at(i.data, i.bytes_per_line * i.height)
            stride = i.bytes_per_line
        finally:
            self.x11.XDestroyImage(img)
        bgrx = raw if stride == 4 * w else b"".join(
            raw[row * stride:row * stride + 4 * w] for row in range(h))
        rgb = bytearray(3 * w * h)
        rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
        return Image(w, h, bytes(rgb))


@contextlib.contextmanager
def covered(display, rect, white=0xFFFFFF):
    """A plain white window over `rect` (x, y, w, h) for as long as the
    block lasts, as another program's window would lie over the game's;
    leaving the block uncovers what was under it."""
    x11 = _x11()
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RigError("cannot open X display " + display)
    try:
        x, y, w, h = rect
        window = x11.XCreateSimpleWindow(dpy, x11.XDefaultRootWindow(dpy), x, y, w, h, 0, 0,
                                         white)
        x11.XMapRaised(dpy, window)
        x11.XSync(dpy, 0)
        try:
            yield
        finally:
            x11.XDestroyWindow(dpy, window)
            x11.XSync(dpy, 0)
    finally:
        x11.XCloseDisplay(dpy)


def send_delete_window(display, window):
    """Sends WM_DELETE_WINDOW to `window`, as a window manager does when the
    user presses the title bar's close button (libX11 through ctypes)."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_XEvent)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x11.XOpenDisplay(display.encode())
    if not dpy:
        raise RigError("cannot open X display " + display)
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev)):
            raise RigError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


class Tela:
    """One X display, reached with the environment `env`."""

    def __init__(self, display, env):
        self.display, self.env = display, env

    def run(self, argv, timeout=60):
        return subprocess.run(argv, env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=timeout)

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
        return self.run(["xwininfo", "-id", str(window)], timeout=30).returncode == 0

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
        out = self.xdotool("getwindowgeometry", "--shell", window)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(vals["WIDTH"]), int(vals["HEIGHT"])

    def click(self, window, x, y, button=1):
        """Moves the pointer to (x, y) in window coordinates and clicks."""
        self.xdotool("mousemove", "--window", window, x, y, "click", button)

    def key(self, window, key):
        """Focuses `window` and types `key` (real key events through XTEST)."""
        self.xdotool("windowfocus", "--sync", window, "key", key)

    def close_request(self, window):
        send_delete_window(self.display, window)

    def grab(self):
        """A Grab on this display, to use in a `with` block."""
        return Grab(self.display)

    def covered(self, rect):
        """A window over `rect` while the `with` block lasts (see covered)."""
        return covered(self.display, rect)

    def screenshot(self, window):
        """The window's picture. Raises RigError when import fails or takes
        over 10 s (given a window that is gone, import waits for the user
        to pick one), saying whether the window still exists."""
        try:
            res = self.run([IMPORT, "-window", str(window), "-depth", "8", "ppm:-"], timeout=10)
        except subprocess.TimeoutExpired:
            raise RigError("screenshot of window %s: %s" % (
                window, "timed out" if self.window_exists(window) else "the window is gone"))
        if res.returncode != 0:
            raise RigError("screenshot failed: " + res.stderr.decode(errors="replace"))
        return Image.from_ppm(res.stdout)


