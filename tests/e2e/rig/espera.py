"""Waiting with a deadline: every wait of the rig ends, and when it ends
unfulfilled it says what it waited for and what it saw last."""

import sys
import time


class RigError(AssertionError):
    """A run that went wrong; unittest reports it as a failure."""


def say(text):
    """A line on stderr that never raises (the reader may be gone)."""
    try:
        sys.stderr.write(text + "\n")
        sys.stderr.flush()
    except Exception:
        pass


def wait_until(cond, timeout, what, interval=0.05, seen=None):
    """cond()'s first true value, asked every `interval` s. After `timeout`
    s raises RigError naming `what` and, when given, seen()'s last look."""
    deadline = time.monotonic() + timeout
    while True:
        value = cond()
        if value:
            return value
        if time.monotonic() >= deadline:
            message = "timed out after %.1f s waiting for %s" % (timeout, what)
            if seen is not None:
                try:
                    message += "; last seen: %s" % (seen(),)
                except Exception as e:
                    message += "; nothing to show (%s)" % e
            raise RigError(message)
        time.sleep(interval)

