"""Runs scripts/run --viewer and drives it, for scripts/fresh-check.

    check_viewer_run.py [CLONE]      (default: this file's repository)

scripts/run --viewer installs, builds and starts the viewer; once it waits
for its client, the plasticarium-remote built beside it must get the usual
replies, and the viewer must end on the client's quit. scripts/run's own
lines are shown as they come; exit status 1, with a "==>" line saying why,
when any of it fails.
"""

import argparse
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

import harness  # noqa: E402

EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXPECTED = "499\n519\n"
# Installing and building come first, on a clean machine.
START_SECONDS = 1800


def say(text):
    print("==> " + text, flush=True)


def check(clone):
    run = harness.Program([os.path.join(clone, "scripts", "run"), "--viewer"], cwd=clone,
                          echo="")
    try:
        try:
            run.wait_for_text(harness.WAITING, timeout=START_SECONDS)
        except AssertionError:
            return "scripts/run --viewer never waited for a client"
        remote = os.path.join(clone, "build", "bin", "plasticarium-remote")
        done = subprocess.run([remote] + EXCHANGE, capture_output=True, text=True, timeout=60)
        say("plasticarium-remote: exit %d, replies %r" % (done.returncode, done.stdout))
        if done.returncode != 0 or done.stdout != EXPECTED:
            return "wrong replies (expected exit 0 and %r; the client said %r)" % (
                EXPECTED, done.stderr)
        try:
            status = run.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return "the viewer did not end on quit"
        if status != 0:
            return "scripts/run --viewer ended with status %d" % status
        return None
    finally:
        run.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("clone", nargs="?", default=SOURCE, help="the repository to run")
    problem = check(os.path.abspath(parser.parse_args().clone))
    say(problem or "the viewer of scripts/run --viewer answered and ended on quit")
    return 1 if problem else 0


if __name__ == "__main__":
    sys.exit(main())
