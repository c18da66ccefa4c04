"""The Rig: one run of a program under test, in a private temp dir with
its own X and sound servers (servidores.py), started in a working dir that
links to the built data files. Everything it starts is ended when the
`with` block closes, whatever happened inside; a failed run's dir is kept,
with the last screenshot and the program's stderr."""

import os
import shutil
import subprocess
import tempfile
import time

import tabuleiro

from . import servidores
from .espera import RigError, say, wait_until
from .janela import Tela
from .processos import Processos, end_group, group_alive


class Rig:
    """Use as a context manager.

    program: argv list (or a path) of the program to run.
    data:    the built game dir holding images/, sounds/, fonts/ and the
             catalogs in locale/ (each entry linked; a language's folder
             of pictures, images/<language>/, as a whole).
    title:   the name of the window to wait for after start (the game's).
    x:       start an X server: True for Xvfb, "xwayland" for weston running
             X programs through Xwayland, "sem-glx" for Xvfb without OpenGL
             (False: the program gets no DISPLAY).
    sound:   start a sound server and record it: True for PulseAudio,
             "pipewire" for PipeWire's (False: none at all).
    record:  content for recordes/recordes.txt (None: no file).
    remove:  data files (e.g. "images/regras.png") left out of the working dir;
             "recordes" leaves out the record's folder.
    garble:  data files replaced by bytes that decode as nothing.
    truncate: data files cut to the first half of their bytes, as an
             interrupted copy leaves them.
    write:   files of the working dir ({path: bytes}) written in place of
             what it would link (leave their folder's link out with `remove`).
    stdin:   give the program a pipe on stdin (write with send_line).
    window:  wait for the window named `title` after start.
    timeout: seconds for each server, and the window, to show up.
    env:     variables for the program alone, over the rig's own (a value
             of None removes the variable).
    bare:    start the program in an empty working dir, as a player would an
             installed game that finds its own data; path() then names the
             files in `data`.
    preload: a shared library preloaded into the program alone (LD_PRELOAD),
             such as a stand-in for another GL driver; once the window is
             up, the run fails unless the program has it mapped.
    look:    called with every screenshot of the program's window, as it is
             taken (e.g. to fail on a colour that must never show).
    screen:  Xvfb's screen, "WxHxDEPTH".
    resources: X resources merged into the server's database before the
             program starts (xrdb -merge), e.g. "Xft.dpi: 192".
    workarea: (x, y, w, h) set as the root window's _NET_WORKAREA, as a
             desktop's panels leave it, before the program starts.
    scale:   the program's window is this many times the board: clicks are
             given and screenshots returned in board pixels (each shot
             sampled down), as at scale 1.
    """

    def __init__(self, program, data, *, title=tabuleiro.TITULO, x=True, sound=True, record=None, remove=(),
                 garble=(), truncate=(), write=None, stdin=False, window=True, timeout=30.0, env=None, bare=False,
                 preload=None, look=None, screen="1024x768x24", resources=None, workarea=None,
                 scale=1):
        self.program = [program] if isinstance(program, str) else list(program)
        self.data = os.path.abspath(data)
        self.title_name = title
        self.want_x, self.want_sound = x, sound
        self.record_content, self.remove, self.garble = record, set(remove), set(garble)
        self.truncate, self.write = set(truncate), dict(write or {})
        self.want_stdin, self.want_window, self.timeout = stdin, window, timeout
        self.program_env, self.bare = dict(env or {}), bare
        self.preload = os.path.abspath(preload) if preload else None
        self.look = look
        self.screen, self.resources, self.workarea = screen, resources, workarea
        self.scale = scale
        self.tmp = None
        self.tela = None
        self.recording = None
        self.window = None
        self.last_shot = None
        self.failed = False
        self.exit_status = None
        self.started_at = None  # time.monotonic() right before the program's exec
        self.sound_tag = ""  # the sound server's of the moment (see restart_sound)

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
        self.processos = Processos(os.path.join(self.tmp, "logs"), self.env)
        if self.want_x == "xwayland":
            display = servidores.start_xwayland(self.processos, self.env, self.timeout)
            self.x_server = "weston"
        elif self.want_x:
            extra = ["-extension", "GLX"] if self.want_x == "sem-glx" else []
            display = servidores.start_x(self.processos, self.timeout, self.screen, extra)
            self.x_server = "xvfb"
        if self.want_x:
            self.env["DISPLAY"] = display
            self.tela = Tela(display, self.env)
            self._desktop()
        if self.want_sound == "pipewire":
            self.recording = servidores.start_pipewire(self.processos, self.env, self.tmp,
                                                       self.timeout)
        elif self.want_sound:
            self.recording = servidores.start_sound(self.processos, self.env, self.tmp,
                                                    self.timeout)
        else:
            servidores.no_sound(self.env, self.tmp)
        self._prepare_workdir()
        self._start_program()
        if self.want_x and self.want_window:
            try:
                self.window = self.tela.wait_window("^%s$" % self.title_name, self.timeout)
            except RigError as e:
                raise RigError("%s; program stderr:\n%s" % (e, self.stderr()))
            self._check_preload()

    def _desktop(self):
        """The X resources and the work area asked for, set on the server."""
        if self.resources is not None:
            res = self.tela.run(["xrdb", "-nocpp", "-merge"], input=self.resources.encode())
            if res.returncode != 0:
                raise RigError("xrdb failed: %s" % res.stderr.decode(errors="replace"))
        if self.workarea is not None:
            res = self.tela.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set",
                                 "_NET_WORKAREA", ", ".join(str(v) for v in self.workarea)])
            if res.returncode != 0:
                raise RigError("xprop failed: %s" % res.stderr.decode(errors="replace"))

    def _base_env(self):
        # The game speaks the language its environment asks for, and takes
        # the scale its desktop asks for: nothing of the caller's reaches it.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("PULSE_", "DISPLAY", "WAYLAND_", "XDG_", "DBUS_", "LC_"))
               and k not in ("LANG", "LANGUAGE", "GDK_SCALE")}
        env.update(HOME=os.path.join(self.tmp, "home"),
                   XDG_RUNTIME_DIR=os.path.join(self.tmp, "xdg"),
                   LC_ALL="C.UTF-8", NO_AT_BRIDGE="1")
        return env

    def _prepare_workdir(self):
        work = os.path.join(self.tmp, "work")
        self.workdir = work
        if self.bare:
            return
        for folder in ("images", "sounds", "fonts", "locale"):
            src = os.path.join(self.data, folder)
            if not os.path.isdir(src):
                continue
            os.makedirs(os.path.join(work, folder))
            for name in sorted(os.listdir(src)):
                rel = folder + "/" + name
                if rel in self.garble:
                    with open(os.path.join(work, rel), "wb") as f:
                        f.write(b"\0garbled\0")
                elif rel in self.truncate:
                    with open(os.path.join(src, name), "rb") as f:
                        whole = f.read()
                    with open(os.path.join(work, rel), "wb") as f:
                        f.write(whole[:len(whole) // 2])
                elif rel not in self.remove:
                    os.symlink(os.path.join(src, name), os.path.join(work, rel))
        for rel, content in self.write.items():
            os.makedirs(os.path.dirname(os.path.join(work, rel)), exist_ok=True)
            with open(os.path.join(work, rel), "wb") as f:
                f.write(content)
        if "recordes" not in self.remove:
            os.makedirs(os.path.join(work, "recordes"))
            if self.record_content is not None:
                with open(self.record_path(), "w") as f:
                    f.write(self.record_content)

    def _start_program(self):
        env = dict(self.env)
        for name, value in self.program_env.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        if self.preload:
            env["LD_PRELOAD"] = " ".join(filter(None, [env.get("LD_PRELOAD"), self.preload]))
        self.started_at = time.monotonic()
        self.program_proc = self.processos.spawn(
            "program", self.program, cwd=self.workdir, env=env,
            stdin=subprocess.PIPE if self.want_stdin else subprocess.DEVNULL)

    def _check_preload(self):
        """A preload the loader skipped (it only warns) would leave the
        program as it is: the run must not pass for it."""
        if not self.preload:
            return
        real = os.path.realpath(self.preload)
        try:
            with open("/proc/%d/maps" % self.program_proc.pid) as f:
                mapped = {os.path.realpath(l.split(None, 5)[5].strip())
                          for l in f if len(l.split(None, 5)) == 6}
        except OSError as e:
            raise RigError("cannot read the program's maps: %s" % e)
        if real not in mapped:
            raise RigError("the program runs without %s; stderr:\n%s" % (real, self.stderr()))

    def stop(self):
        """Ends every process the rig started and their process groups;
        removes the temp dir unless the run failed. Nothing that goes wrong
        while reporting keeps the processes alive."""
        if self.tmp is None:
            return
        try:
            if self.failed:
                self._save_failure()
        except Exception:
            pass
        finally:
            # Our X connection first: Xlib ends the process when its server goes.
            if self.tela is not None:
                self.tela.fecha()
            if hasattr(self, "processos"):
                self.processos.end_all()
            if self.failed:
                say("e2e: run kept for debugging in %s" % self.tmp)
            else:
                shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    def _save_failure(self):
        status = self.program_proc.poll() if hasattr(self, "program_proc") else None
        if status is not None:
            say("e2e: the program had ended with status %d" % status)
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
                say("e2e: last screenshot: %s" % path)
            except Exception as e:
                say("e2e: could not save the last screenshot: %s" % e)
        err = self.stderr()
        if err:
            say("e2e: program stderr:\n%s" % err)

    # ---- small utilities

    def fail(self, message):
        self.failed = True
        raise RigError(message)

    def wait_until(self, cond, timeout, what, interval=0.05, seen=None):
        """cond()'s first true value; fails after `timeout` s naming `what`
        and seen()'s last look."""
        return wait_until(cond, timeout, what, interval, seen)

    def path(self, rel):
        """A data file as the game sees it (under the working dir; in
        `data` when the run is bare)."""
        return os.path.join(self.data if self.bare else self.workdir, rel)

    def exists(self, rel):
        return os.path.exists(self.path(rel))

    def unreadable(self, rel):
        """Whether the run made data file `rel` one the game cannot read."""
        return rel in self.garble or rel in self.truncate

    def end_display(self):
        """Ends the X server (Xvfb, or weston with its Xwayland) as a
        session's end does (SIGTERM, SIGKILL should it linger), once the
        rig's own connection to it is closed; returns time.monotonic() once
        it has exited. Nothing on the screen can be looked at or clicked
        afterwards."""
        self.tela.fecha()
        end_group(self.processos.todos[self.x_server])
        return time.monotonic()

    # ---- the program

    def is_running(self):
        return self.program_proc.poll() is None

    def _status(self):
        return "running" if self.is_running() else \
            "ended with status %s" % self.program_proc.returncode

    def wait_exit(self, timeout=None):
        """The program's exit status; fails when it has not ended within
        `timeout` s."""
        timeout = self.timeout if timeout is None else timeout
        try:
            self.exit_status = self.program_proc.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("timed out after %.0f s waiting for the program to end" % timeout)
        return self.exit_status

    def group_alive(self):
        """True while any process of the program's process group lives on."""
        return group_alive(self.program_proc)

    def stderr(self):
        return self.processos.read_log("program.err")

    def stdout(self):
        return self.processos.read_log("program.out")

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

    def windows(self, name_regex):
        """Ids of the visible windows whose name matches, now."""
        return self.tela.windows(name_regex)

    def wait_window(self, name_regex, timeout=10.0):
        return self.tela.wait_window(name_regex, timeout)

    def wait_window_gone(self, name_regex, timeout=10.0):
        self.tela.wait_window_gone(name_regex, timeout)

    def title(self, window=None):
        return self.tela.title(window or self.window)

    def geometry(self, window=None):
        return self.tela.geometry(window or self.window)

    def click(self, x, y, button=1, window=None):
        """Clicks board pixel (x, y): the middle of its window pixels."""
        n = self.scale
        self.tela.click(window or self.window, n * x + n // 2, n * y + n // 2, button)

    def key(self, window, key):
        self.tela.key(window, key)

    def close_request(self, window=None):
        """Asks the window to close as a window manager would."""
        self.tela.close_request(window or self.window)

    def grab(self):
        """Fast looks at the whole screen (janela.ConexaoX.tela), in a `with` block."""
        return self.tela.grab()

    def covered(self, rect=(0, 0, tabuleiro.LARGURA, tabuleiro.ALTURA)):
        """Another window over `rect` (the game's, by default) while the
        `with` block lasts."""
        return self.tela.covered(rect)

    def screenshot(self, window=None):
        window = window or self.window
        try:
            shot = self.tela.screenshot(window)
        except RigError as e:
            self.fail("%s (program %s)" % (e, self._status()))
        if window == self.window:
            if self.scale > 1:
                shot = shot.sampled(self.scale)
            self.last_shot = shot
            if self.look:
                self.look(shot)
        return shot

    def wait_for(self, predicate, timeout=30.0, what="the expected screen", window=None):
        """Polls screenshots until predicate(shot) holds; returns that shot.
        Fails (saving the last screenshot) on timeout, saying how the last
        one differed when the predicate can tell, or if the program ends."""
        deadline = time.monotonic() + timeout
        while True:
            if not self.is_running():
                self.fail("the program ended (status %s) while waiting for %s"
                          % (self.program_proc.returncode, what))
            shot = self.screenshot(window)
            if predicate(shot):
                return shot
            if time.monotonic() >= deadline:
                explain = getattr(predicate, "explain", None)
                self.fail("timed out after %.0f s waiting for %s%s"
                          % (timeout, what, "; last seen: " + explain(shot) if explain else ""))
            time.sleep(0.02)

    # ---- the sound

    def audio(self):
        """Everything recorded so far: s16 mono samples at RATE."""
        return self.recording.samples()

    def audio_mark(self):
        """The number of samples recorded so far, to cut later recordings."""
        return self.recording.mark()

    def wait_audio(self, until_sample, timeout=30.0):
        """Waits until at least `until_sample` samples have been recorded."""
        self.recording.wait(until_sample, timeout)

    def end_sound(self):
        """Ends the sound server and its recorder, as a crash or the start
        of a desktop's restart of it does."""
        servidores.end_sound(self.processos, self.want_sound, self.sound_tag)

    def restart_sound(self):
        """Starts a new sound server of the run's kind, at the same socket,
        recorded anew: audio() and audio_mark() read the new recording."""
        self.sound_tag = "-%d" % (int(self.sound_tag[1:] or 1) + 1)
        start = (servidores.start_pipewire if self.want_sound == "pipewire"
                 else servidores.start_sound)
        self.recording = start(self.processos, self.env, self.tmp, self.timeout, self.sound_tag)
