"""The run's own servers: an Xvfb, and a PulseAudio whose null sink parec
records; or, without sound, a client set-up that reaches no server."""

import os
import select
import subprocess
import time

from .espera import RigError, wait_until
from .som import RATE, Recording


def start_x(processos, timeout):
    """Starts Xvfb on a free display; returns its name (":N")."""
    read_fd, write_fd = os.pipe()
    try:
        processos.spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1024x768x24", "-nolisten", "tcp", "-noreset"],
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


def start_sound(processos, env, tmp, timeout):
    """Starts PulseAudio with a null sink as the default, its socket under
    `tmp`/xdg (setting env's PULSE_ variables), and parec recording the
    sink's monitor; returns the Recording."""
    conf = os.path.join(tmp, "pulse.pa")
    with open(conf, "w") as f:
        f.write("load-module module-null-sink sink_name=nul rate=%d\n" % RATE)
        f.write("set-default-sink nul\n")
        f.write("load-module module-native-protocol-unix\n")
    pulse = os.path.join(tmp, "xdg", "pulse")
    env["PULSE_RUNTIME_PATH"] = pulse
    env["PULSE_SERVER"] = "unix:" + os.path.join(pulse, "native")
    processos.spawn("pulseaudio", ["pulseaudio", "--daemonize=no", "-n", "-F", conf,
                                   "--exit-idle-time=-1"])

    def answers():
        return subprocess.run(["pactl", "info"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout).returncode == 0

    wait_until(answers, timeout, "PulseAudio to answer",
               seen=lambda: processos.read_log("pulseaudio.err") or "nothing on its stderr")
    recording = Recording(processos.log_path("audio.raw"))
    processos.spawn("parec", ["parec", "-d", "nul.monitor", "--format=s16le", "--rate=%d" % RATE,
                              "--channels=1", "--latency-msec=20", recording.path])
    # The recording has begun once the file grows.
    wait_until(lambda: os.path.exists(recording.path) and os.path.getsize(recording.path) > 0,
               timeout, "parec to record",
               seen=lambda: processos.read_log("parec.err") or "nothing on its stderr")
    return recording


def no_sound(env, tmp):
    """Points clients at a socket that does not exist and forbids autospawn,
    so nothing reaches a sound server by chance."""
    conf = os.path.join(tmp, "client.conf")
    with open(conf, "w") as f:
        f.write("autospawn = no\n")
    env["PULSE_CLIENTCONFIG"] = conf
    env["PULSE_SERVER"] = "unix:" + os.path.join(tmp, "no-sound-server")
