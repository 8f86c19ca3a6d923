"""The harness itself, where a fault of its own would outlive a test: what
it starts must end when a start fails half-way, and the kernel's counts of
a connection must hold every byte written, sent yet or not."""

import os
import shutil
import socket
import subprocess
import sys
import unittest

import harness
from harness import display


def children():
    """The command lines of this process's children."""
    out = subprocess.run(["ps", "-o", "args=", "--ppid", str(os.getpid())],
                         capture_output=True, text=True).stdout
    return [line for line in out.splitlines() if line and not line.startswith("ps ")]


class HarnessCleansUp(unittest.TestCase):

    def test_a_window_manager_that_never_takes_the_display_leaves_no_server(self):
        # A "manager" that ends at once, so the wait for it fails.
        display.WINDOW_MANAGERS["absent"] = ["true"]
        self.addCleanup(display.WINDOW_MANAGERS.pop, "absent")
        with self.assertRaisesRegex(AssertionError, "did not take the display"):
            harness.Display(window_manager="absent")
        self.assertEqual([line for line in children() if "Xvfb" in line], [])


class ServerEndCounts(unittest.TestCase):

    def test_bytes_written_count_those_the_kernel_still_holds(self):
        listener = socket.create_server(("127.0.0.1", 0))
        self.addCleanup(listener.close)
        client = socket.socket()
        self.addCleanup(client.close)
        # A small window that fills: what the server writes past it waits
        # in its own queue, written but not sent.
        client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        client.connect(listener.getsockname())
        server, _ = listener.accept()
        self.addCleanup(server.close)
        client.sendall(b"0123456789")
        server.setblocking(False)
        written = 0
        while True:
            try:
                written += server.send(bytes(65536))
            except BlockingIOError:
                break
        end = harness.ViewerEnd(client, port=listener.getsockname()[1])
        self.addCleanup(end.close)
        harness.wait_until(lambda: end.counts()[0] == 10, 10, "the ten bytes never arrived")
        self.assertEqual(end.counts(), (10, 10, written))
        server.recv(10)
        self.assertEqual(end.counts(), (10, 0, written))
        got = 0
        while got < written:
            got += len(client.recv(65536))
        self.assertEqual(end.counts(), (10, 0, written))


# A case that blocks for ever in a receive, between two that pass.
BLOCKING_CASES = """
import socket
import unittest


class Cases(unittest.TestCase):
    def test_a_passes(self):
        pass

    def test_b_blocks(self):
        self.ends = socket.socketpair()
        self.ends[0].recv(1)

    def test_c_passes(self):
        pass
"""


class CaseDeadline(unittest.TestCase):

    def test_a_blocked_case_fails_by_name_and_the_others_run(self):
        folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, folder, True)
        with open(os.path.join(folder, "blocking_cases.py"), "w") as out:
            out.write(BLOCKING_CASES)
        env = dict(os.environ, PYTHONPATH=os.pathsep.join(
            [folder, os.path.dirname(os.path.dirname(harness.__file__))]))
        done = subprocess.run([sys.executable, "-m", "harness", "unittest", "--case-timeout", "2",
                               "blocking_cases"], env=env, capture_output=True, text=True,
                              timeout=60)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertIn("CaseTimeout: blocking_cases.Cases.test_b_blocks ran longer than 2 s",
                      done.stderr)
        self.assertIn("in test_b_blocks\n    self.ends[0].recv(1)", done.stderr)
        for case in ("test_a_passes", "test_c_passes"):
            self.assertRegex(done.stderr, case + r" .*\.\.\. ok")
        self.assertIn("FAILED (errors=1)", done.stderr)


if __name__ == "__main__":
    unittest.main()
