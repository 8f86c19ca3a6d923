"""The harness itself, where a fault of its own would outlive a test: what
it starts must end when a start fails half-way."""

import os
import subprocess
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


if __name__ == "__main__":
    unittest.main()
