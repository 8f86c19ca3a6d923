"""The timing run.

Each pass of the viewer's loop draws one frame and takes one message, so a
burst of N status queries sent in one write is answered over N consecutive
passes: the time from the first reply to the last, divided by N - 1, is the
time of one pass, with nothing measured inside the viewer. A single query
sent at a random moment gives the round trip a client sees. Twist never
replies, so it is timed by a bracket: N twist set-value messages, a switch
to taper and one query are answered after N twist passes more than the same
bracket with no twist messages.

Several programs are measured in the same rounds (see variants.py): within
a round each in turn is woken, takes every case it runs, and is stopped
again. Idle, a loop is left alone for a few seconds after a burst, and the
CPU time of its threads and of the X server's is read from the kernel;
then single queries give its round trip.
"""

import random
import statistics
import time

import harness

from .cases import BRACKET, QUERY, chosen_cases, expected_reply
from .driving import BenchError
from .variants import wake

# The case a loop idles in: the costliest frame of the deformation modes.
IDLE_CASE = "taper/torus-solid"


class Settings:
    def __init__(self):
        self.rounds = 7      # every case is measured once per round
        self.burst = 40      # queries per burst, even
        self.singles = 4     # single round-trip queries per case and round, even
        self.bracket = 40    # twist passes per bracket
        self.reply_timeout = 60.0
        self.idle_seconds = 2.0   # idle window per loop and round
        self.idle_singles = 10    # single queries after it, even

    def quick(self):
        self.rounds, self.burst, self.singles, self.bracket = 2, 6, 2, 6
        self.idle_seconds, self.idle_singles = 0.5, 2

    def text(self):
        return ("%d rounds; per case and round a burst of %d status queries and %d single "
                "queries; twist brackets of %d passes"
                % (self.rounds, self.burst, self.singles, self.bracket))


class Result:
    def __init__(self, case):
        self.case = case
        self.frame_ms = []       # one figure per round
        self.round_trip_ms = []  # every single query; empty for a bracket case


class IdleResult:
    def __init__(self, variant):
        self.variant = variant
        self.viewer_percent = []   # of one core, one figure per round
        self.server_percent = []   # the X server's; empty on a display not our own
        self.frame_ms = []         # of a burst in the idle case
        self.round_trip_ms = []


# Fixed seed: the pauses before single queries differ from pass to pass but
# not from run to run.
pauses = random.Random(20261224)


def single_queries(viewer, case, count, pause_ms, round_trips):
    """`count` single queries, each after a random pause of up to
    `pause_ms`; their round trips go to `round_trips`."""
    # Replies alternate in taper and bend; an even number of singles after
    # an even burst keeps the expected sequence aligned.
    for i in range(count):
        time.sleep(pause_ms / 1000.0 * pauses.random())
        sent = time.perf_counter()
        viewer.send(QUERY)
        (reply, arrival), = viewer.replies(1)
        if reply != expected_reply(case.resting_mode, i):
            raise BenchError("unexpected reply %s in %s" % (reply.decode(), case.name))
        round_trips.append((arrival - sent) * 1000.0)


def measure_round(viewer, result, settings):
    case = result.case
    if case.method == BRACKET:
        # Both brackets start right after a reply, so at the same point of a
        # pass; their difference is the twist passes alone.
        sent, arrival = viewer.bracket(case, 0)
        without = arrival - sent
        sent, arrival = viewer.bracket(case, settings.bracket)
        result.frame_ms.append((arrival - sent - without) * 1000.0 / settings.bracket)
        return
    arrivals = viewer.query_burst(case, settings.burst)
    frame = (arrivals[-1] - arrivals[0]) * 1000.0 / (len(arrivals) - 1)
    result.frame_ms.append(frame)
    single_queries(viewer, case, settings.singles, frame, result.round_trip_ms)


def measure_idle(variant, idle, server_pid, settings):
    """One round of a loop idle: a burst in the idle case, then nothing sent
    for the idle window (once a sleeping loop has gone to sleep), then
    single queries spaced by up to two frames."""
    viewer = variant.viewer
    case = chosen_cases([IDLE_CASE])[0]
    viewer.settle_into(case)
    arrivals = viewer.query_burst(case, settings.burst)
    frame = (arrivals[-1] - arrivals[0]) * 1000.0 / (len(arrivals) - 1)
    idle.frame_ms.append(frame)
    if variant.args:
        # The frame of the last reply is drawn before the loop sleeps, on
        # the window and the link together.
        harness.wait_until(lambda: harness.blocked_in_poll(viewer.pid, 2), 20,
                           "%s never went to sleep" % variant.label)
    pids = [viewer.pid] + ([server_pid] if server_pid else [])
    before = [harness.thread_seconds(pid) for pid in pids]
    started = time.perf_counter()
    time.sleep(settings.idle_seconds)
    used = [harness.thread_seconds(pid) - b for pid, b in zip(pids, before)]
    window = time.perf_counter() - started
    idle.viewer_percent.append(used[0] * 100.0 / window)
    if server_pid:
        idle.server_percent.append(used[1] * 100.0 / window)
    # The burst was even, so the replies start again at the centre.
    single_queries(viewer, case, settings.idle_singles, 2.0 * frame, idle.round_trip_ms)


# Queries a woken program answers before it is timed, so that its threads
# and caches are back at work; even, so the replies keep their order.
WARM_UP = 6


def run_timings(chosen, cases, settings, progress, display, server_pid=None):
    """Every case once per round, the cases in turn within a round, and each
    case taken by every program in turn, so that ratios between modes and
    between programs compare figures taken seconds apart, under the same
    load. Returns ({variant key: [Result]}, [IdleResult])."""
    results = {v.key: {case.name: Result(case) for case in cases if v.takes(case)}
               for v in chosen}
    idles = [IdleResult(v) for v in chosen if v.idle]
    several = len(chosen) > 1
    for round_number in range(1, settings.rounds + 1):
        for case in cases:
            what = ("bracket of %d passes" % settings.bracket if case.method == BRACKET
                    else "%d-query burst, %d single queries" % (settings.burst,
                                                               settings.singles))
            for variant in chosen:
                result = results[variant.key].get(case.name)
                if result is None:
                    continue
                progress("round %d/%d: %s, %s: %s: %s" % (
                    round_number, settings.rounds, case.label, case.model_label, variant.label,
                    what))
                if several:
                    wake(variant, display)
                variant.viewer.settle_into(case)
                if several:
                    variant.viewer.query_burst(case, WARM_UP)
                measure_round(variant.viewer, result, settings)
                if several:
                    variant.viewer.pause()
        for idle in idles:
            progress("round %d/%d: %s idle for %.1f s, %d single queries" % (
                round_number, settings.rounds, idle.variant.label, settings.idle_seconds,
                settings.idle_singles))
            if several:
                wake(idle.variant, display)
            measure_idle(idle.variant, idle, server_pid, settings)
            if several:
                idle.variant.viewer.pause()
    return {key: list(found.values()) for key, found in results.items()}, idles


def median(values):
    return statistics.median(values) if values else 0.0


def percentile(values, fraction):
    """The value below which `fraction` of them lie (0.99: the p99)."""
    if not values:
        return 0.0
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def smallest(values):
    return min(values) if values else 0.0


def largest(values):
    return max(values) if values else 0.0
