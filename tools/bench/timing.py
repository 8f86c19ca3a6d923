"""The timing run.

Each pass of the viewer's loop draws one frame and takes one message, so a
burst of N status queries sent in one write is answered over N consecutive
passes: the time from the first reply to the last, divided by N - 1, is the
time of one pass, with nothing measured inside the viewer. A single query
sent at a random moment gives the round trip a client sees. Twist never
replies, so it is timed by a bracket: N twist set-value messages, a switch
to taper and one query are answered after N twist passes more than the same
bracket with no twist messages.
"""

import random
import statistics
import time

from .cases import BRACKET, QUERY, expected_reply
from .driving import BenchError


class Settings:
    def __init__(self):
        self.rounds = 7      # every case is measured once per round
        self.burst = 40      # queries per burst, even
        self.singles = 4     # single round-trip queries per case and round, even
        self.bracket = 40    # twist passes per bracket
        self.reply_timeout = 60.0

    def quick(self):
        self.rounds, self.burst, self.singles, self.bracket = 2, 6, 2, 6

    def text(self):
        return ("%d rounds; per case and round a burst of %d status queries and %d single "
                "queries; twist brackets of %d passes"
                % (self.rounds, self.burst, self.singles, self.bracket))


class Result:
    def __init__(self, case):
        self.case = case
        self.frame_ms = []       # one figure per round
        self.round_trip_ms = []  # every single query; empty for a bracket case


# Fixed seed: the pauses before single queries differ from pass to pass but
# not from run to run.
pauses = random.Random(55555)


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
    # Replies alternate in taper and bend; an even number of singles after
    # an even burst keeps the expected sequence aligned.
    for i in range(settings.singles):
        time.sleep(frame / 1000.0 * pauses.random())
        sent = time.perf_counter()
        viewer.send(QUERY)
        (reply, arrival), = viewer.replies(1)
        if reply != expected_reply(case.resting_mode, i):
            raise BenchError("unexpected reply %s in %s" % (reply.decode(), case.name))
        result.round_trip_ms.append((arrival - sent) * 1000.0)


def run_timings(viewer, cases, settings, progress):
    """Every case once per round, the cases in turn within a round, so that
    ratios between modes are taken under the same load."""
    results = [Result(case) for case in cases]
    for round_number in range(1, settings.rounds + 1):
        for result in results:
            case = result.case
            what = ("bracket of %d passes" % settings.bracket if case.method == BRACKET
                    else "%d-query burst, %d single queries" % (settings.burst, settings.singles))
            progress("round %d/%d: %s, %s: %s" % (round_number, settings.rounds, case.label,
                                                  case.model_label, what))
            viewer.settle_into(case)
            measure_round(viewer, result, settings)
    return results


def median(values):
    return statistics.median(values) if values else 0.0


def smallest(values):
    return min(values) if values else 0.0


def largest(values):
    return max(values) if values else 0.0
