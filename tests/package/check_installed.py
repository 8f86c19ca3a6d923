"""Checks the installed package, for scripts/fresh-check.

Run from / on a machine where the .deb is installed: the installed
plasticarium starts under an Xvfb of the harness, the installed
plasticarium-remote drives it through the usual exchange, and the viewer must
end on the client's quit. Exit status 0 when all of that held.
"""

import os
import shutil
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXPECTED = "499\n519\n"


def main():
    viewer = shutil.which("plasticarium")
    remote = shutil.which("plasticarium-remote")
    if not viewer or not remote:
        print("==> plasticarium or plasticarium-remote is not on PATH")
        return 1
    import harness

    # Port 55555 of a namespace of our own: a viewer elsewhere on this
    # machine cannot collide with this one.
    harness.reexec_isolated()
    if not harness.in_private_network() and harness.port_taken():
        print("==> no private network namespace here, and port 55555 is taken")
        return 1
    print("==> starting %s from %s under Xvfb" % (viewer, os.getcwd()), flush=True)
    with harness.Session(workdir=os.getcwd(), argv=[viewer]) as session:
        session.wait_for_text(harness.WAITING, timeout=60)
        done = subprocess.run([remote] + EXCHANGE, capture_output=True, text=True,
                              timeout=120)
        print("==> %s %s: exit %d, replies %r"
              % (remote, " ".join(repr(command) for command in EXCHANGE),
                 done.returncode, done.stdout), flush=True)
        if done.returncode != 0 or done.stdout != EXPECTED:
            print("==> expected exit 0 and replies %r; client said %r; viewer said %r"
                  % (EXPECTED, done.stderr, session.text()))
            return 1
        status = session.wait_exit(timeout=30)
        if status != 0:
            print("==> the viewer ended with %r on quit; it said %r" % (status, session.text()))
            return 1
    print("==> the installed viewer answered and ended on quit", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
