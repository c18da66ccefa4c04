"""Processes the rig starts: each in its own session, so its whole group
can be ended as one; its output in a log file; killed by the kernel should
the rig's own process die first."""

import ctypes
import os
import signal
import subprocess


def _die_with_parent():
    """In a child before exec: SIGKILL it when the rig's process dies."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        libc.prctl(1, signal.SIGKILL, 0, 0, 0)  # PR_SET_PDEATHSIG
    except Exception:
        pass


def end_group(proc):
    """SIGTERM then SIGKILL to the process's own group (it was started in a
    new session, so the group id is its pid); five seconds for each."""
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


def group_alive(proc):
    """True while any process of proc's group lives on (a child it left
    behind, for instance). The leader counts as gone once reaped by wait()."""
    try:
        os.killpg(proc.pid, 0)
    except ProcessLookupError:
        return False
    return True


class Processos:
    """The processes of one run, by name in start order, with their logs
    in `logs`/<name>.out and .err."""

    def __init__(self, logs, env):
        self.logs, self.env = logs, env
        self.todos = {}

    def log_path(self, name):
        return os.path.join(self.logs, name)

    def read_log(self, name):
        try:
            with open(self.log_path(name), "rb") as f:
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def spawn(self, name, argv, **kw):
        """Starts argv under `name`; stdin from /dev/null unless given."""
        with open(self.log_path(name + ".out"), "wb") as out, \
                open(self.log_path(name + ".err"), "wb") as err:
            kw.setdefault("stdin", subprocess.DEVNULL)
            kw.setdefault("env", self.env)
            proc = subprocess.Popen(argv, stdout=out, stderr=err, start_new_session=True,
                                    preexec_fn=_die_with_parent, **kw)
        self.todos[name] = proc
        return proc

    def end(self, name):
        """Ends the group of the process started under `name`."""
        end_group(self.todos[name])

    def end_all(self):
        """Ends every group, newest first, and closes their pipes."""
        for name in reversed(list(self.todos)):
            end_group(self.todos[name])
        for proc in self.todos.values():
            for stream in (proc.stdin, proc.stdout, proc.stderr):
                try:
                    if stream:
                        stream.close()
                except OSError:
                    pass
