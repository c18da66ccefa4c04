"""The run's own servers: an Xvfb, and a PulseAudio whose null sink parec
records; or, without sound, a client set-up that reaches no server. For the
desktops players have: PipeWire with its PulseAudio server in place of
PulseAudio, and weston running X programs through Xwayland in place of
Xvfb."""

import os
import re
import select
import subprocess
import time
import uuid

from .espera import RigError, wait_until
from .som import RATE, Recording


def start_x(processos, timeout, screen="1024x768x24", extra=()):
    """Starts Xvfb on a free display, its screen `screen` (WxHxDEPTH), with
    the `extra` options; returns its name (":N")."""
    read_fd, write_fd = os.pipe()
    try:
        processos.spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"] + list(extra),
                        pass_fds=(write_fd,))
    finally:
        os.close(write_fd)
    # Xvfb writes the display's number once it listens.
    number, deadline = b"", time.monotonic() + timeout
    with os.fdopen(read_fd, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([pipe], [], [], left)[0]:
                break
            chunk = pipe.read(1)
            if not chunk:
                break
            number += chunk
    if not number.strip():
        raise RigError("Xvfb named no display within %.0f s: %s"
                       % (timeout, processos.read_log("xvfb.err")))
    return ":" + number.decode().strip()


def start_sound(processos, env, tmp, timeout, tag=""):
    """Starts PulseAudio with a null sink as the default, its socket under
    `tmp`/xdg (setting env's PULSE_ variables), and parec recording the
    sink's monitor; returns the Recording. `tag` names a later server's
    processes and recording apart from the first's."""
    conf = os.path.join(tmp, "pulse.pa")
    with open(conf, "w") as f:
        f.write("load-module module-null-sink sink_name=nul rate=%d\n" % RATE)
        f.write("set-default-sink nul\n")
        f.write("load-module module-native-protocol-unix\n")
    pulse = os.path.join(tmp, "xdg", "pulse")
    env["PULSE_RUNTIME_PATH"] = pulse
    env["PULSE_SERVER"] = "unix:" + os.path.join(pulse, "native")
    processos.spawn("pulseaudio" + tag, ["pulseaudio", "--daemonize=no", "-n", "-F", conf,
                                         "--exit-idle-time=-1"])
    _wait_answer(processos, env, timeout, "PulseAudio", "pulseaudio%s.err" % tag)
    return _record(processos, timeout, tag)


def _pactl(env, timeout, *args):
    return subprocess.run(["pactl"] + list(args), env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=timeout)


def _wait_answer(processos, env, timeout, what, log):
    """Waits until a PulseAudio server (or PipeWire's) answers at env's
    PULSE_SERVER."""
    wait_until(lambda: _pactl(env, timeout, "info").returncode == 0, timeout, what + " to answer",
               seen=lambda: processos.read_log(log) or "nothing on its stderr")


def _record(processos, timeout, tag=""):
    """Starts parec recording the default sink's monitor, the null sink
    "nul"; returns the Recording once it has begun."""
    recording = Recording(processos.log_path("audio%s.raw" % tag))
    processos.spawn("parec" + tag, ["parec", "-d", "nul.monitor", "--format=s16le", "--rate=%d" % RATE,
                              "--channels=1", "--latency-msec=20", recording.path])
    # The recording has begun once the file grows.
    wait_until(lambda: os.path.exists(recording.path) and os.path.getsize(recording.path) > 0,
               timeout, "parec to record",
               seen=lambda: processos.read_log("parec%s.err" % tag) or "nothing on its stderr")
    return recording


# The processes of each kind of sound server, as a desktop restarts them.
PIPEWIRE = ("pipewire", "wireplumber", "pipewire-pulse")


def start_pipewire(processos, env, tmp, timeout, tag=""):
    """PipeWire as Debian's desktops run it, in place of PulseAudio: a
    session bus of the run's own, pipewire, wireplumber and pipewire-pulse
    (its PulseAudio server, whose socket under `tmp`/xdg env's PULSE_SERVER
    names), a null sink "nul" made the default, and parec recording it;
    returns the Recording. A later start (`tag`) keeps the session bus."""
    bus = os.path.join(tmp, "bus")
    if not tag:
        processos.spawn("dbus", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                 "--address=unix:path=" + bus])
    wait_until(lambda: os.path.exists(bus), timeout, "the session bus",
               seen=lambda: processos.read_log("dbus.err") or "nothing on its stderr")
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + bus
    env["PULSE_SERVER"] = "unix:" + os.path.join(env["XDG_RUNTIME_DIR"], "pulse", "native")
    for name in PIPEWIRE:
        processos.spawn(name + tag, [name])
    _wait_answer(processos, env, timeout, "pipewire-pulse", "pipewire-pulse%s.err" % tag)
    made = _pactl(env, timeout, "load-module", "module-null-sink", "sink_name=nul",
                  "rate=%d" % RATE)
    if made.returncode != 0:
        raise RigError("PipeWire made no null sink: %s" % made.stdout.decode(errors="replace"))
    # The session manager may still be choosing the default; ask until ours is.
    wait_until(lambda: (_pactl(env, timeout, "set-default-sink", "nul").returncode == 0 and
                        b"Default Sink: nul\n" in _pactl(env, timeout, "info").stdout),
               timeout, "the null sink to be PipeWire's default",
               seen=lambda: _pactl(env, timeout, "info").stdout.decode(errors="replace"))
    return _record(processos, timeout)


def end_sound(processos, kind, tag=""):
    """Ends the sound server started with `tag` (PipeWire's three, or
    PulseAudio) and its recorder, as a desktop's restart of it does; the
    session bus stays."""
    for name in ("parec",) + (PIPEWIRE if kind == "pipewire" else ("pulseaudio",)):
        processos.end(name + tag)


def start_xwayland(processos, env, timeout):
    """weston on its headless backend, running X programs through Xwayland
    as a Wayland desktop does; returns the X display's name (":N") and
    sets env's WAYLAND_DISPLAY. Its window manager frames the windows, and
    the root window has no picture to read: read each window itself."""
    # Xwayland listens there, and weston gives up when it is missing.
    if not os.path.isdir("/tmp/.X11-unix"):
        os.makedirs("/tmp/.X11-unix", exist_ok=True)
        os.chmod("/tmp/.X11-unix", 0o1777)
    socket = "cromavel-" + uuid.uuid4().hex[:8]
    processos.spawn("weston", ["weston", "--backend=headless-backend.so", "--xwayland",
                               "--socket=" + socket, "--width=1024", "--height=768",
                               "--idle-time=0", "--no-config"])

    def display():
        found = re.search(r"xserver listening on display (:\d+)",
                          processos.read_log("weston.err") + processos.read_log("weston.out"))
        return found and found.group(1)

    name = wait_until(display, timeout, "weston's Xwayland to listen",
                      seen=lambda: processos.read_log("weston.err")[-2000:] or "nothing")
    env["WAYLAND_DISPLAY"] = socket
    return name


def no_sound(env, tmp):
    """Points clients at a socket that does not exist and forbids autospawn,
    so nothing reaches a sound server by chance."""
    conf = os.path.join(tmp, "client.conf")
    with open(conf, "w") as f:
        f.write("autospawn = no\n")
    env["PULSE_CLIENTCONFIG"] = conf
    env["PULSE_SERVER"] = "unix:" + os.path.join(tmp, "no-sound-server")
