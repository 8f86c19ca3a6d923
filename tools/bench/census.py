"""The allocation census, from valgrind's callgrind.

The viewer runs under callgrind. For each case the benchmark brings it to
the case, has callgrind dump its counts (which zeroes them), lets idle
passes go by and dumps again, then sends queries and as many set-value
messages, closes with a query whose reply shows that all were taken, and
dumps a third time. In each dump the heap calls (malloc, calloc, realloc,
operator new ... and free) are counted by their immediate caller; those of
the viewer's own code are divided by the frames drawn (its glutSwapBuffers
calls) and by the messages taken, and checked against what a message needs:
one block for the decoded digits of a command or of a query's selection
(decodeDigits), one for a reply (the reply buffer, sendReply). An idle pass
needs none.
"""

import os
import subprocess
import time

from plasticarium import codes

from . import callgrind
from .cases import BEND, BRACKET, QUERY, TAPER, TWIST, mode_message
from .driving import BenchError

PROGRAM = "plasticarium"


class Settings:
    def __init__(self):
        self.idle_passes = 60   # passes with no message, per case
        self.messages = 20      # queries, then as many set-value messages, per case

    def quick(self):
        self.idle_passes, self.messages = 10, 4


def wrapper(out_file, log_file):
    """The valgrind command line the viewer runs under."""
    return ["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file,
            "--log-file=" + log_file]


# What a message costs the viewer's own code -------------------------------

def query_blocks(mode):
    """(decode, reply) blocks of one query: the nets decode the selection
    digits and reply; taper and bend only reply; twist does neither."""
    if mode == TWIST:
        return 0, 0
    if mode in (TAPER, BEND):
        return 0, 1
    return 1, 1


class Phase:
    """The counts of one dump (or of several, added)."""

    def __init__(self):
        self.frames = 0
        self.own = {}           # (caller, "alloc" | "free") -> calls
        self.other_alloc = 0

    def add(self, profile):
        self.frames += profile.frames(PROGRAM)
        heap = profile.heap_calls(PROGRAM)
        for key, count in heap["own"].items():
            self.own[key] = self.own.get(key, 0) + count
        self.other_alloc += heap["other_alloc"]

    def own_allocations(self, part=None):
        return sum(n for (caller, kind), n in self.own.items()
                   if kind == "alloc" and (part is None or part in caller))


class Result:
    def __init__(self, case, settings):
        self.case = case
        self.idle = Phase()
        self.busy = Phase()
        decode, reply = query_blocks(case.mode)
        n = settings.messages
        # n queries, n set-value messages (decoded), and the closing query;
        # twist closes with a switch to taper (decoded) and a taper query.
        self.messages = 2 * n + (2 if case.mode == TWIST else 1)
        self.expected_decode = n * decode + n + (1 if case.mode == TWIST else decode)
        self.expected_reply = n * reply + 1

    @property
    def expected(self):
        return self.expected_decode + self.expected_reply

    def findings(self):
        """What is wrong with the case; empty when all is as expected."""
        wrong = []
        idle = self.idle.own_allocations()
        if idle:
            wrong.append("%d own allocations in %d idle passes" % (idle, self.idle.frames))
        decode = self.busy.own_allocations("decodeDigits")
        reply = (self.busy.own_allocations("sendReply")
                 + self.busy.own_allocations("encodeReply"))
        others = self.busy.own_allocations() - decode - reply
        if decode != self.expected_decode:
            wrong.append("%d digit buffers, %d expected" % (decode, self.expected_decode))
        if reply != self.expected_reply:
            wrong.append("%d reply buffers, %d expected" % (reply, self.expected_reply))
        if others:
            wrong.append("%d other own allocations" % others)
        return wrong


class Dumps:
    """callgrind_control on the viewer, and the numbered dumps it makes."""

    def __init__(self, pid, out_file):
        self.pid = pid
        self.out_file = out_file
        self.count = 0

    def dump(self):
        """A dump of the counts since the last one (callgrind then zeroes them)."""
        done = subprocess.run(["callgrind_control", "--dump", str(self.pid)],
                              capture_output=True, text=True, timeout=300)
        self.count += 1
        path = "%s.%d" % (self.out_file, self.count)
        if done.returncode != 0 or not os.path.exists(path):
            raise BenchError("callgrind_control could not dump the viewer's counts: %s%s"
                             % (done.stdout, done.stderr))
        profile = callgrind.Profile(path)
        os.remove(path)
        return profile

    def passes(self, phase, frames):
        """Adds dumps to `phase` until it holds `frames` frames or more; the
        dumps come as often as the frames so far say they should."""
        started = time.monotonic()
        while phase.frames < frames:
            per_frame = (time.monotonic() - started) / max(phase.frames, 1)
            time.sleep(min(max(per_frame * (frames - phase.frames), 0.1), 10.0))
            phase.add(self.dump())


def measure_case(viewer, dumps, case, settings):
    result = Result(case, settings)
    viewer.settle_into(case)
    if case.method == BRACKET:
        # The census looks at the mode itself, which never replies.
        viewer.send(mode_message(case.mode))
    viewer.wait_taken()
    # The set-up is booked apart, with three passes more, which compile the
    # shader variants of the state; then the idle passes.
    dumps.passes(Phase(), 3)
    dumps.passes(result.idle, settings.idle_passes)
    n = settings.messages
    viewer.send(QUERY * n)
    if case.mode != TWIST:
        viewer.check(case, viewer.replies(n, viewer.reply_timeout + n * 10.0))
    # Set-value messages, then a query whose reply comes once all are taken
    # (twist first switches to taper, which replies).
    closing = (mode_message(TAPER) if case.mode == TWIST else b"") + QUERY
    viewer.send(codes.message(codes.SET_VALUE, codes.REST_CODE) * n + closing)
    viewer.replies(1, viewer.reply_timeout + n * 10.0)
    result.busy.add(dumps.dump())
    return result


def run_census(viewer, dumps, cases, settings, progress):
    results = []
    for case in cases:
        # The bend bracket only checks a timing method; the census has bend.
        if case.method == BRACKET and case.mode != TWIST:
            continue
        progress("census: %s, %s: %d idle passes, %d queries, %d set-value messages"
                 % (case.label, case.model_label, settings.idle_passes, settings.messages,
                    settings.messages))
        results.append(measure_case(viewer, dumps, case, settings))
    return results


def print_census(results):
    print("Allocation census (callgrind): heap calls by the viewer's own code and by the "
          "libraries, per frame drawn and per message taken")
    print("%-16s %-13s %6s %9s %11s %6s %8s %15s %9s %10s" % (
        "mode", "model", "idle", "own/pass", "others/pass", "busy", "messages",
        "own (expected)", "own/msg", "others/pass"))
    for r in results:
        idle_frames = max(r.idle.frames, 1)
        busy_frames = max(r.busy.frames, 1)
        print("%-16s %-13s %6d %9.2f %11.1f %6d %8d %15s %9.2f %10.1f%s" % (
            r.case.label, r.case.model_label, r.idle.frames,
            r.idle.own_allocations() / idle_frames, r.idle.other_alloc / idle_frames,
            r.busy.frames, r.messages, "%d (%d)" % (r.busy.own_allocations(), r.expected),
            r.busy.own_allocations() / r.messages, r.busy.other_alloc / busy_frames,
            "" if not r.findings() else "  <- " + "; ".join(r.findings())))
    callers = {}
    for r in results:
        for phase in (r.idle, r.busy):
            for (caller, kind), count in phase.own.items():
                callers[(caller, kind)] = callers.get((caller, kind), 0) + count
    print("\nHeap calls of the viewer's own code in the measured passes, by caller:")
    for (caller, kind), count in sorted(callers.items()):
        print("  %8d %-5s %s" % (count, kind, caller))


def census_holds(results):
    return bool(results) and not any(r.findings() for r in results)
