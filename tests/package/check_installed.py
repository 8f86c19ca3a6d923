"""Checks the installed package, for scripts/fresh-check.

Run from / on a machine where the .deb is installed: the installed
plasticarium starts under an Xvfb of the harness, the installed
plasticarium-remote drives it through the usual exchange, and the viewer must
end on the client's quit; then the same exchange from Debian's python3 with
the installed Python library, in a second viewer. Exit status 0 when all of
that held.
"""

import os
import shutil
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tools"))

EXCHANGE = ["mode surface", "select 5 z", "value 520", "select 5 z", "quit"]
EXPECTED = "499\n519\n"
LIBRARY_EXCHANGE = """import plasticarium
with plasticarium.connect(timeout=60, reply_timeout=30) as viewer:
    viewer.mode("surface")
    print(viewer.select(5, "z"))
    viewer.value(520)
    print(viewer.select(5, "z"))
    viewer.quit()
print(plasticarium.__file__)
"""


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
    return check_library(viewer)


def check_library(viewer):
    """The installed library (beside the viewer's prefix: /usr/lib/python3/
    dist-packages for the .deb) drives a second installed viewer."""
    library = os.path.join(os.path.dirname(os.path.dirname(viewer)), "lib", "python3",
                           "dist-packages")
    env = {key: value for key, value in os.environ.items() if not key.startswith("PYTHON")}
    env["PYTHONPATH"] = library
    import harness
    with harness.Session(workdir=os.getcwd(), argv=[viewer]) as session:
        done = subprocess.run(["/usr/bin/python3", "-c", LIBRARY_EXCHANGE], env=env,
                              capture_output=True, text=True, timeout=120)
        lines = done.stdout.splitlines()
        print("==> the installed Python library: exit %d, %r" % (done.returncode, lines),
              flush=True)
        if done.returncode != 0 or lines[:2] != ["499", "519"] \
                or not lines[2].startswith(os.path.join(library, "plasticarium")):
            print("==> expected replies 499, 519 from %s; python3 said %r; viewer said %r"
                  % (library, done.stderr, session.text()))
            return 1
        status = session.wait_exit(timeout=30)
        if status != 0:
            print("==> the viewer ended with %r on the library's quit" % status)
            return 1
    print("==> the installed Python library drove the viewer", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
