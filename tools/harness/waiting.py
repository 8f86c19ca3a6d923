"""Waiting on a condition with a deadline, the one poll every part uses, and
waiting for something to stop changing."""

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


def steady(take, timeout, message, interval=0.3):
    """What `take()` gives once two takes `interval` apart agree (a screen
    that has stopped changing); raises AssertionError(message) after
    `timeout` seconds."""
    last = take()
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        time.sleep(interval)
        now = take()
        if now == last:
            return now
        last = now
    raise AssertionError(message)
