"""The Python library follows every message to the state the C++ client
library's model (the hub's, the remote's, the panel's) reaches: the program
model_follow prints that model after each of a long run of messages of
every kind of byte, and the library's state, read back from the same lines
the hub's watch port would give, must agree after each one."""

import os
import random
import subprocess
import unittest

from plasticarium.session import parse_state_line
from plasticarium.state import State, follow

PROGRAM = os.environ["PLASTICARIUM_MODEL_FOLLOW"]
KINDS = b"0123456S" + b" 7/9A\x80\xff"
DIGITS = b"0123456789" * 3 + b" /:\x7f\x80\xff"


def messages(count, seed=18):
    """Messages of every kind, digits mostly; mode digits 0 ... 4 mostly,
    selections at the nets and just past them often, so that set-value
    moves points and the edges of the nets count."""
    rng = random.Random(seed)
    made = []
    for _ in range(count):
        kind = KINDS[rng.randrange(len(KINDS))]
        digits = bytes(DIGITS[rng.randrange(len(DIGITS))] for _ in range(3))
        if kind == ord("0") and rng.random() < 0.8:
            digits = b"%d00" % rng.randrange(5)
        elif kind == ord("S") and rng.random() < 0.7:
            digits = b"%02d%d" % (rng.randrange(70), rng.randrange(4))
        made.append(bytes([kind]) + digits)
    return made


class FollowedAsTheClientLibrary(unittest.TestCase):
    def test_every_message_leads_to_the_same_state(self):
        sent = messages(4000)
        lines = subprocess.run([PROGRAM], input="".join(m.hex() + "\n" for m in sent),
                               capture_output=True, text=True, check=True,
                               timeout=120).stdout.splitlines()
        self.assertEqual(len(lines), 3 * len(sent))
        state = State()
        modes, moved = set(), set()
        for at, message in enumerate(sent):
            state = follow(state, message)
            theirs = State()
            for line in lines[3 * at:3 * at + 3]:
                theirs = parse_state_line(line, theirs)
            self.assertEqual(state, theirs, "after message %d, %r" % (at, message))
            modes.add(state.mode)
            moved |= {name for name in ("surface", "lattice")
                      if getattr(state, name) != getattr(State(), name)}
        # The run reached what it is for: every mode, a mode outside them, both nets moved.
        self.assertTrue(set(range(5)) < modes, modes)
        self.assertEqual(moved, {"surface", "lattice"})

if __name__ == "__main__":
    unittest.main()
