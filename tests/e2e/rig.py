"""End-to-end rig: the real game in its own X server and sound server.

A Rig owns, for one run, a private temp dir, an Xvfb, a PulseAudio with a
null sink whose monitor parec records, and the program under test started in
a private working dir that links to the built data files. It drives the
program with real X input (xdotool) and reads it back through screenshots
(ImageMagick `import`) and the recorded sound. Everything it starts is ended
when the `with` block closes, whatever happened inside.

Python 3 standard library only.
"""

import argparse
import array
import ctypes
import ctypes.util
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

RATE = 44100  # recorded sound: s16le mono at this rate
WIDTH, HEIGHT = 800, 600
TITLE = "CROMAVEL"

# Real ImageMagick, even where a wrapper sits earlier on PATH.
CONVERT = "/usr/bin/convert" if os.path.exists("/usr/bin/convert") else "convert"
IMPORT = "/usr/bin/import" if os.path.exists("/usr/bin/import") else "import"


# ---------------------------------------------------------------- pictures

class Image:
    """An 8-bit RGB picture parsed from binary PPM (P6)."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, data

    @classmethod
    def from_ppm(cls, raw):
        fields, pos = [], 0
        while len(fields) < 4:
            while raw[pos:pos + 1].isspace():
                pos += 1
            if raw[pos:pos + 1] == b"#":
                pos = raw.index(b"\n", pos) + 1
                continue
            end = pos
            while not raw[end:end + 1].isspace():
                end += 1
            fields.append(raw[pos:end])
            pos = end
        magic, width, height, maxval = fields[0], int(fields[1]), int(fields[2]), int(fields[3])
        if magic != b"P6" or maxval != 255:
            raise ValueError("not an 8-bit P6 picture: %r maxval %d" % (magic, maxval))
        data = raw[pos + 1:pos + 1 + 3 * width * height]
        if len(data) != 3 * width * height:
            raise ValueError("short PPM data")
        return cls(width, height, data)

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.data

    def save(self, path):
        """Writes PNG (or PPM when the name says so)."""
        if path.endswith(".ppm"):
            with open(path, "wb") as f:
                f.write(self.to_ppm())
        else:
            subprocess.run([CONVERT, "ppm:-", path], input=self.to_ppm(), check=True)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def _clip(self, x, y, w, h):
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x1 <= x0 or y1 <= y0:
            raise ValueError("patch (%d,%d %dx%d) is outside the picture" % (x, y, w, h))
        return x0, y0, x1, y1

    def mean(self, x, y, w, h, step=1):
        """Mean (r, g, b) of the patch with top-left (x, y) and size w x h."""
        x0, y0, x1, y1 = self._clip(x, y, w, h)
        sums, n, d, stride = [0, 0, 0], 0, self.data, 3 * self.width
        for yy in range(y0, y1, step):
            row = yy * stride
            for c in range(3):
                sums[c] += sum(d[row + 3 * x0 + c:row + 3 * x1 + c:3 * step])
            n += len(range(x0, x1, step))
        return tuple(s / n for s in sums)

    def brightness(self, x, y, w, h, step=1):
        return sum(self.mean(x, y, w, h, step)) / 3.0

    def diff(self, other, rect=None, step=1):
        """Mean absolute per-channel difference with `other` over `rect`
        (x, y, w, h; the whole picture when None)."""
        if rect is None:
            rect = (0, 0, self.width, self.height)
        x0, y0, x1, y1 = self._clip(*rect)
        a, b, total, n = self.data, other.data, 0, 0
        sa, sb = 3 * self.width, 3 * other.width
        for yy in range(y0, y1, step):
            ra = a[yy * sa + 3 * x0:yy * sa + 3 * x1]
            rb = b[yy * sb + 3 * x0:yy * sb + 3 * x1]
            for i in range(0, len(ra), 3 * step):
                total += abs(ra[i] - rb[i]) + abs(ra[i + 1] - rb[i + 1]) + abs(ra[i + 2] - rb[i + 2])
                n += 3
        return total / n


def decode(path):
    """Decodes any picture file to an Image (through ImageMagick)."""
    raw = subprocess.run([CONVERT, path, "-depth", "8", "ppm:-"], stdout=subprocess.PIPE,
                         check=True).stdout
    return Image.from_ppm(raw)


def composite(layers, width=WIDTH, height=HEIGHT, base="black"):
    """The picture the game should show: each (file, x, y) drawn in order,
    with its transparency, over a `base` canvas. Missing files are skipped,
    as the game skips them."""
    cmd = [CONVERT, "-size", "%dx%d" % (width, height), "xc:" + base]
    for path, x, y in layers:
        if os.path.exists(path):
            cmd += [path, "-geometry", "%+d%+d" % (x, y), "-composite"]
    cmd += ["-alpha", "off", "-depth", "8", "ppm:-"]
    return Image.from_ppm(subprocess.run(cmd, stdout=subprocess.PIPE, check=True).stdout)


# ---------------------------------------------------------------- sound

def read_wav(path):
    """Decodes a sound file to s16 mono samples at RATE (through sox)."""
    raw = subprocess.run(["sox", path, "-t", "raw", "-e", "signed", "-b", "16", "-c", "1",
                          "-r", str(RATE), "-"], stdout=subprocess.PIPE, check=True).stdout
    samples = array.array("h")
    samples.frombytes(raw[:len(raw) // 2 * 2])
    return samples


def rms(samples, start=0, end=None):
    """Root mean square of samples[start:end], 0..32768 scale."""
    part = samples[start:end]
    if not part:
        return 0.0
    return math.sqrt(sum(s * s for s in part) / len(part))


def rms_windows(samples, window):
    """RMS of each consecutive `window`-sample block."""
    return [rms(samples, i, i + window) for i in range(0, len(samples) - window + 1, window)]


def tone_strength(samples, freq, start=0, end=None):
    """Share of the stretch's energy at `freq` Hz (Goertzel): about 1 for a
    pure sine at that frequency, near 0 when it does not sound."""
    part = samples[start:end]
    n = len(part)
    if n == 0:
        return 0.0
    mean_sq = sum(s * s for s in part) / n
    if mean_sq == 0:
        return 0.0
    coeff = 2.0 * math.cos(2.0 * math.pi * freq / RATE)
    s1 = s2 = 0.0
    for s in part:
        s1, s2 = s + coeff * s1 - s2, s1
    power = s1 * s1 + s2 * s2 - coeff * s1 * s2
    return 2.0 * power / (n * n * mean_sq)


def strongest(samples, freqs, start=0, end=None):
    """The frequency in `freqs` that holds most of the stretch's energy."""
    return max(freqs, key=lambda f: tone_strength(samples, f, start, end))


def segments(samples, threshold=300.0, window=441, min_gap=0.08, min_length=0.03):
    """Non-silent stretches as (start, end) sample indices: blocks of
    `window` samples whose RMS exceeds `threshold`, merged across gaps shorter
    than `min_gap` seconds, dropping stretches shorter than `min_length` s."""
    loud = [r > threshold for r in rms_windows(samples, window)]
    spans, start = [], None
    for i, on in enumerate(loud + [False]):
        if on and start is None:
            start = i
        elif not on and start is not None:
            spans.append([start * window, i * window])
            start = None
    merged = []
    for span in spans:
        if merged and span[0] - merged[-1][1] < min_gap * RATE:
            merged[-1][1] = span[1]
        else:
            merged.append(span)
    return [(a, b) for a, b in merged if b - a >= min_length * RATE]


def correlation(a, b):
    """Pearson correlation of two equal-length sequences (0 if either is flat)."""
    n = len(a)
    ma, mb = sum(a) / n, sum(b) / n
    sab = sum((x - ma) * (y - mb) for x, y in zip(a, b))
    saa = sum((x - ma) ** 2 for x in a)
    sbb = sum((y - mb) ** 2 for y in b)
    return sab / math.sqrt(saa * sbb) if saa and sbb else 0.0


def locate(recording, sound, start, end, seconds=1.0, block=220):
    """Where the beginning of `sound` plays in recording[start:end]: the
    first `seconds` of it are matched first by loudness envelope (blocks of
    `block` samples), then sample by sample around the best envelope match,
    over the loudest 50 ms of that beginning. Returns (index in recording,
    sample correlation). The game plays the file unchanged but for its gain,
    so where it plays from its first sample the correlation is about 1
    (0.999 and up, a little less when the sound server's buffer ran dry);
    matched elsewhere in a tune, below 0.95."""
    length = int(seconds * RATE) // block * block
    ref_env = [rms(sound, i, i + block) for i in range(0, length, block)]
    rec_env = [rms(recording, i, i + block) for i in range(start, end, block)]
    if len(rec_env) < len(ref_env):
        return None, 0.0
    best = max(range(len(rec_env) - len(ref_env) + 1),
               key=lambda lag: correlation(ref_env, rec_env[lag:lag + len(ref_env)]))
    coarse = start + best * block
    # The loudest 50 ms of the beginning, matched to the sample.
    win = RATE // 20
    loud = max(range(0, length - win + 1, block), key=lambda i: rms(sound, i, i + win))
    piece = sound[loud:loud + win]
    candidates = [c for c in range(coarse - 2 * block, coarse + 2 * block + 1)
                  if c >= 0 and c + loud + win <= len(recording)]
    if not candidates:
        return None, 0.0
    fine = max(candidates, key=lambda c: correlation(piece, recording[c + loud:c + loud + win]))
    return fine, correlation(piece, recording[fine + loud:fine + loud + win])


# ---------------------------------------------------------------- X helpers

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
        raise RuntimeError("cannot open X display " + display)
    try:
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.l[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.l[1] = 0  # CurrentTime
        if not x11.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev)):
            raise RuntimeError("XSendEvent failed")
        x11.XFlush(dpy)
    finally:
        x11.XCloseDisplay(dpy)


# ---------------------------------------------------------------- the rig

def _say(text):
    """A line on stderr that never raises (the reader may be gone)."""
    try:
        sys.stderr.write(text + "\n")
        sys.stderr.flush()
    except Exception:
        pass


def _die_with_parent():
    """In a child before exec: SIGKILL it when the rig's process dies."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG
    except Exception:
        pass


class RigError(AssertionError):
    pass


class Rig:
    """One run of a program under test. Use as a context manager.

    program: argv list (or a path) of the program to run.
    data:    the built game dir holding images/, sounds/, fonts/.
    x:       start an X server (False: the program gets no DISPLAY).
    sound:   start a sound server and record it (False: none at all).
    record:  content for recordes/recordes.txt (None: no file).
    remove:  data files (e.g. "images/regras.png") left out of the working dir;
             "recordes" leaves out the record's folder.
    garble:  data files replaced by bytes that decode as nothing.
    stdin:   give the program a pipe on stdin (write with send_line).
    window:  wait for the window titled TITLE after start.
    env:     variables for the program alone, over the rig's own (a value
             of None removes the variable).
    bare:    start the program in an empty working dir, as a player would an
             installed game that finds its own data; path() then names the
             files in `data`.
    """

    def __init__(self, program, data, *, x=True, sound=True, record=None, remove=(), garble=(),
                 stdin=False, window=True, timeout=30.0, env=None, bare=False):
        self.program = [program] if isinstance(program, str) else list(program)
        self.data = os.path.abspath(data)
        self.want_x, self.want_sound = x, sound
        self.record_content, self.remove, self.garble = record, set(remove), set(garble)
        self.want_stdin, self.want_window, self.timeout = stdin, window, timeout
        self.program_env, self.bare = dict(env or {}), bare
        self.tmp = None
        self.procs = {}  # name -> Popen, in start order
        self.display = None
        self.window = None
        self.last_shot = None
        self.failed = False
        self.exit_status = None

    # ---- set-up and teardown

    def __enter__(self):
        try:
            self.start()
        except BaseException:
            self.failed = True
            self.stop()
            raise
        return self

    def __exit__(self, kind, value, tb):
        if kind is not None:
            self.failed = True
        self.stop()
        return False

    def start(self):
        self.tmp = tempfile.mkdtemp(prefix="cromavel-e2e-")
        for sub in ("home", "xdg", "work", "logs"):
            os.makedirs(os.path.join(self.tmp, sub))
        os.chmod(os.path.join(self.tmp, "xdg"), 0o700)
        self.env = self._base_env()
        if self.want_x:
            self._start_x()
        if self.want_sound:
            self._start_sound()
        else:
            # Point clients at a socket that does not exist and forbid
            # autospawn, so nothing reaches a sound server by chance.
            conf = os.path.join(self.tmp, "client.conf")
            with open(conf, "w") as f:
                f.write("autospawn = no\n")
            self.env["PULSE_CLIENTCONFIG"] = conf
            self.env["PULSE_SERVER"] = "unix:" + os.path.join(self.tmp, "no-sound-server")
        self._prepare_workdir()
        self._start_program()
        if self.want_x and self.want_window:
            self.window = self.find_window("^%s$" % TITLE, self.timeout)
            if self.window is None:
                raise RigError("no window titled %r within %.0f s; program stderr:\n%s"
                               % (TITLE, self.timeout, self.stderr()))

    def _base_env(self):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PULSE_", "DISPLAY", "WAYLAND_", "XDG_", "DBUS_"))}
        env.update(HOME=os.path.join(self.tmp, "home"),
                   XDG_RUNTIME_DIR=os.path.join(self.tmp, "xdg"),
                   LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
        return env

    def _log(self, name):
        return open(os.path.join(self.tmp, "logs", name), "wb")

    def _spawn(self, name, argv, **kw):
        """Starts argv in its own session (so its group can be ended as one),
        output to logs/<name>.out and .err. Should this Python process be
        killed outright (a test runner's time-out), the kernel kills argv."""
        with self._log(name + ".out") as out, self._log(name + ".err") as err:
            kw.setdefault("stdin", subprocess.DEVNULL)
            kw.setdefault("env", self.env)
            proc = subprocess.Popen(argv, stdout=out, stderr=err,
                                    start_new_session=True, preexec_fn=_die_with_parent, **kw)
        self.procs[name] = proc
        return proc

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        try:
            self._spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1024x768x24",
                                 "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,))
        finally:
            os.close(write_fd)
        number = b""
        deadline = time.monotonic() + self.timeout
        with os.fdopen(read_fd, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip():
            raise RigError("Xvfb did not start: " + self._read_log("xvfb.err"))
        self.display = ":" + number.decode().strip()
        self.env["DISPLAY"] = self.display

    def _start_sound(self):
        conf = os.path.join(self.tmp, "pulse.pa")
        with open(conf, "w") as f:
            f.write("load-module module-null-sink sink_name=nul rate=%d\n" % RATE)
            f.write("set-default-sink nul\n")
            f.write("load-module module-native-protocol-unix\n")
        socket = os.path.join(self.tmp, "xdg", "pulse", "native")
        self.env["PULSE_RUNTIME_PATH"] = os.path.join(self.tmp, "xdg", "pulse")
        self.env["PULSE_SERVER"] = "unix:" + socket
        self._spawn("pulseaudio", ["pulseaudio", "--daemonize=no", "-n", "-F", conf,
                                   "--exit-idle-time=-1"])
        if not self.poll(lambda: subprocess.run(["pactl", "info"], env=self.env,
                                                 stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL).returncode == 0,
                          self.timeout):
            raise RigError("PulseAudio did not start: " + self._read_log("pulseaudio.err"))
        self.audio_path = os.path.join(self.tmp, "logs", "audio.raw")
        self._spawn("parec", ["parec", "-d", "nul.monitor", "--format=s16le", "--rate=%d" % RATE,
                              "--channels=1", "--latency-msec=20", self.audio_path])
        # The recording has begun once the file grows.
        if not self.poll(lambda: os.path.exists(self.audio_path)
                          and os.path.getsize(self.audio_path) > 0, self.timeout):
            raise RigError("parec records nothing: " + self._read_log("parec.err"))

    def _prepare_workdir(self):
        work = os.path.join(self.tmp, "work")
        if self.bare:
            self.workdir = work
            return
        for folder in ("images", "sounds", "fonts"):
            src = os.path.join(self.data, folder)
            if not os.path.isdir(src):
                continue
            os.makedirs(os.path.join(work, folder))
            for name in sorted(os.listdir(src)):
                rel = folder + "/" + name
                if rel in self.garble:
                    with open(os.path.join(work, rel), "wb") as f:
                        f.write(b"\0garbled\0")
                elif rel not in self.remove:
                    os.symlink(os.path.join(src, name), os.path.join(work, rel))
        if "recordes" not in self.remove:
            os.makedirs(os.path.join(work, "recordes"))
        if self.record_content is not None and "recordes" not in self.remove:
            with open(self.record_path(), "w") as f:
                f.write(self.record_content)
        self.workdir = work

    def _start_program(self):
        self.stdout_path = os.path.join(self.tmp, "logs", "program.out")
        self.stderr_path = os.path.join(self.tmp, "logs", "program.err")
        env = dict(self.env)
        for name, value in self.program_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        self.program_proc = self._spawn(
            "program", self.program, cwd=self.workdir, env=env,
            stdin=subprocess.PIPE if self.want_stdin else subprocess.DEVNULL)

    def stop(self):
        """Ends every process the rig started, newest first, and their
        process groups; removes the temp dir unless the run failed. Nothing
        that goes wrong while reporting keeps the processes alive."""
        if self.tmp is None:
            return
        try:
            if self.failed:
                self._save_failure()
        except Exception:
            pass
        finally:
            for name in reversed(list(self.procs)):
                self._end(self.procs[name])
            for proc in self.procs.values():
                for stream in (proc.stdin, proc.stdout, proc.stderr):
                    try:
                        if stream:
                            stream.close()
                    except OSError:
                        pass
            if self.failed:
                _say("e2e: run kept for debugging in %s" % self.tmp)
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    @staticmethod
    def _end(proc):
        """SIGTERM then SIGKILL to the process's own group (it was started
        in a new session, so the group id is its pid)."""
        pgid = proc.pid

        def signal_group(sig):
            try:
                os.killpg(pgid, sig)
            except (ProcessLookupError, PermissionError):
                pass

        if proc.poll() is None:
            signal_group(signal.SIGTERM)
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                pass
        signal_group(signal.SIGKILL)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass

    def _save_failure(self):
        status = self.program_proc.poll() if hasattr(self, "program_proc") else None
        if status is not None:
            _say("e2e: the program had ended with status %d" % status)
        shot = None
        if status is None and self.window is not None:
            try:
                shot = self.screenshot()
            except Exception:
                pass
        shot = shot or self.last_shot
        if shot is not None:
            path = os.path.join(self.tmp, "last-screenshot.png")
            try:
                shot.save(path)
                _say("e2e: last screenshot: %s" % path)
            except Exception as e:
                _say("e2e: could not save the last screenshot: %s" % e)
        err = self.stderr()
        if err:
            _say("e2e: program stderr:\n%s" % err)

    # ---- small utilities

    @staticmethod
    def poll(cond, timeout, interval=0.05):
        """True as soon as cond() holds; False once `timeout` s have passed."""
        deadline = time.monotonic() + timeout
        while True:
            if cond():
                return True
            if time.monotonic() >= deadline:
                return False
            time.sleep(interval)

    def _read_log(self, name):
        try:
            with open(os.path.join(self.tmp, "logs", name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def fail(self, message):
        self.failed = True
        raise RigError(message)

    def path(self, rel):
        """A data file as the game sees it (under the working dir; in
        `data` when the run is bare)."""
        return os.path.join(self.data if self.bare else self.workdir, rel)

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def xdotool(self, *args, check=True):
        res = subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        if check and res.returncode != 0:
            raise RigError("xdotool %s failed: %s" % (" ".join(map(str, args)),
                                                      res.stderr.decode(errors="replace")))
        return res.stdout.decode(errors="replace").strip()

    # ---- the program

    def is_running(self):
        return self.program_proc.poll() is None

    def wait_exit(self, timeout=None):
        """Waits for the program to end; its exit status, or None on timeout."""
        try:
            self.exit_status = self.program_proc.wait(self.timeout if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            return None
        return self.exit_status

    def group_alive(self):
        """True while any process of the program's process group lives on
        (a child it left behind, for instance)."""
        try:
            os.killpg(self.program_proc.pid, 0)
        except ProcessLookupError:
            return False
        # Zombies of the group leader count as gone once reaped by wait().
        return True

    def stderr(self):
        return self._read_log("program.err")

    def stdout(self):
        return self._read_log("program.out")

    def send_line(self, text):
        self.program_proc.stdin.write((text + "\n").encode())
        self.program_proc.stdin.flush()

    def record_path(self):
        return os.path.join(self.tmp, "work", "recordes", "recordes.txt")

    def record(self):
        """The record file's exact content, or None when it does not exist."""
        try:
            with open(self.record_path(), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return None

    # ---- the window

    def find_window(self, name_regex, timeout=10.0, visible=True):
        """Id of a window whose name matches, waiting up to `timeout` s."""
        found = []

        def look():
            args = ["search"] + (["--onlyvisible"] if visible else []) + ["--name", name_regex]
            out = self.xdotool(*args, check=False)
            found[:] = [int(w) for w in out.split()]
            return bool(found)

        return found[0] if self.poll(look, timeout, 0.1) else None

    def window_gone(self, name_regex, timeout=10.0):
        return self.poll(lambda: not self.xdotool("search", "--onlyvisible", "--name",
                                                   name_regex, check=False), timeout, 0.1)

    def title(self, window=None):
        """The window's names as (WM_NAME, _NET_WM_NAME), read with xprop."""
        out = subprocess.run(["xprop", "-id", str(window or self.window), "WM_NAME",
                              "_NET_WM_NAME"], env=self.env, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, timeout=60).stdout.decode("utf-8", "replace")
        names = {}
        for line in out.splitlines():
            key, sep, value = line.partition(" = ")
            if sep:
                names[key.split("(")[0]] = value.strip().strip('"')
        return names.get("WM_NAME"), names.get("_NET_WM_NAME")

    def geometry(self, window=None):
        """(width, height) of the window."""
        out = self.xdotool("getwindowgeometry", "--shell", window or self.window)
        vals = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(vals["WIDTH"]), int(vals["HEIGHT"])

    def click(self, x, y, button=1, window=None):
        """Moves the pointer to (x, y) in window coordinates and clicks."""
        self.xdotool("mousemove", "--window", window or self.window, x, y, "click", button)

    def key(self, window, key):
        """Focuses `window` and types `key` (real key events through XTEST)."""
        self.xdotool("windowfocus", "--sync", window, "key", key)

    def close_request(self, window=None):
        """Asks the window to close as a window manager would."""
        send_delete_window(self.display, window or self.window)

    def screenshot(self, window=None):
        window = window or self.window
        try:
            res = subprocess.run([IMPORT, "-window", str(window), "-depth", "8", "ppm:-"],
                                 env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                 timeout=10)
        except subprocess.TimeoutExpired:
            # `import` given a window that is gone waits for the user to pick one.
            gone = subprocess.run(["xwininfo", "-id", str(window)], env=self.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=30).returncode != 0
            self.fail("screenshot of window %s: %s (program %s)"
                      % (window, "the window is gone" if gone else "timed out",
                         "running" if self.is_running() else
                         "ended with status %s" % self.program_proc.returncode))
        if res.returncode != 0:
            raise RigError("screenshot failed: " + res.stderr.decode(errors="replace"))
        shot = Image.from_ppm(res.stdout)
        if window == self.window:
            self.last_shot = shot
        return shot

    def wait_for(self, predicate, timeout=30.0, what="the expected screen", window=None):
        """Polls screenshots until predicate(shot) holds; returns that shot.
        Fails (saving the last screenshot) on timeout or if the program ends."""
        deadline = time.monotonic() + timeout
        while True:
            if not self.is_running():
                self.fail("the program ended (status %s) while waiting for %s"
                          % (self.program_proc.returncode, what))
            shot = self.screenshot(window)
            if predicate(shot):
                return shot
            if time.monotonic() >= deadline:
                self.fail("timed out after %.0f s waiting for %s" % (timeout, what))
            time.sleep(0.02)

    # ---- the sound

    def audio(self):
        """Everything recorded so far: s16 mono samples at RATE."""
        with open(self.audio_path, "rb") as f:
            raw = f.read()
        samples = array.array("h")
        samples.frombytes(raw[:len(raw) // 2 * 2])
        return samples

    def audio_mark(self):
        """The number of samples recorded so far, to cut later recordings."""
        return os.path.getsize(self.audio_path) // 2

    def wait_audio(self, until_sample, timeout=30.0):
        """Waits until at least `until_sample` samples have been recorded."""
        if not self.poll(lambda: self.audio_mark() >= until_sample, timeout):
            self.fail("the recording stalled before sample %d" % until_sample)


# ---------------------------------------------------------------- test entry

ARGS = None


def main(extra=()):
    """Runs the calling module's unittest cases. Takes --jogo (the game
    binary) and --dados (the built game dir), plus named `extra` options."""
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--jogo", required=True, help="the game binary")
    parser.add_argument("--dados", required=True, help="the game dir with images/, sounds/, fonts/")
    for name in extra:
        parser.add_argument(name, required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
