"""Waiting on a condition with a deadline, the one poll every part uses."""

import time


def wait_until(predicate, timeout, message, interval=0.05):
    """Polls `predicate` until it gives something true; returns that.

    Raises AssertionError(message) when `timeout` seconds pass first.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(message)
        time.sleep(interval)
