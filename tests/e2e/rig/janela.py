"""The X side of a run: finding windows, reading their names and size,
real input through XTEST (xdotool), the window manager's close request, and
screenshots (ImageMagick's import)."""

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


