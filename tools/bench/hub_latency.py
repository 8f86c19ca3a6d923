"""The cost of the session hub: the status-query round trip straight to a
viewer against the same through plasticarium-hub to a second viewer, both
running side by side (each on a display of its own), so that both links are measured under
the same load. Per case and round, single queries go out in turns, one to
each viewer after the same random pause, so that both land at the same
random points of a pass."""

import random
import time

from .cases import BRACKET, QUERY, expected_reply
from .driving import BenchError
from .timing import largest, median, percentile, smallest

# Fixed seed, as the timing run's: the pauses differ from query to query
# but not from run to run.
pauses = random.Random(17)

# The viewer behind the hub listens here, the hub on the two ports after it.
HUB_VIEWER_PORT = 55565


class Latency:
    def __init__(self, label):
        self.label = label
        self.direct_ms = []
        self.hub_ms = []


def round_trip(viewer, case, k):
    sent = time.perf_counter()
    viewer.send(QUERY)
    (reply, arrival), = viewer.replies(1)
    if reply != expected_reply(case.resting_mode, k):
        raise BenchError("unexpected reply %s in %s" % (reply.decode(), case.name))
    return (arrival - sent) * 1000.0


def run_hub_latency(direct, hubbed, cases, settings, progress):
    """Every replying case once per round on both viewers; one Latency per
    case and, last, one of them all."""
    cases = [case for case in cases if case.method != BRACKET]
    if not cases:
        raise BenchError("the hub's latency needs a case that replies (no bracket case)")
    results = [Latency("%s, %s" % (case.label, case.model_label)) for case in cases]
    for round_number in range(1, settings.rounds + 1):
        for case, result in zip(cases, results):
            progress("round %d/%d: %s: %d single queries each, direct and through the hub"
                     % (round_number, settings.rounds, result.label, settings.singles))
            direct.settle_into(case)
            hubbed.settle_into(case)
            # A frame's worth of pause at most, as the timing run's singles.
            # Which goes first alternates, so neither always follows the other.
            for k in range(settings.singles):
                pause = 0.005 * pauses.random()
                for viewer, times in ([(direct, result.direct_ms), (hubbed, result.hub_ms)]
                                      [::1 if k % 2 == 0 else -1]):
                    time.sleep(pause)
                    times.append(round_trip(viewer, case, k))
    whole = Latency("all cases")
    for result in results:
        whole.direct_ms += result.direct_ms
        whole.hub_ms += result.hub_ms
    return results + [whole]


def spread(values):
    return "%.2f (%.2f–%.2f)" % (median(values), smallest(values), largest(values))


def print_hub_latency(results, settings):
    print("Status-query round trip, straight to a viewer and through plasticarium-hub to a "
          "second one beside it, in ms: median (smallest–largest), and p99; %d rounds of %d "
          "single queries per case on each." % (settings.rounds, settings.singles))
    print()
    print("| case | queries | direct | through the hub | added (medians) | ratio | p99 direct "
          "| p99 through the hub | added (p99) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for result in results:
        direct, hub = median(result.direct_ms), median(result.hub_ms)
        tail_direct, tail_hub = percentile(result.direct_ms, 0.99), percentile(result.hub_ms, 0.99)
        print("| %s | %d | %s | %s | %+.3f | %.2f | %.2f | %.2f | %+.3f |"
              % (result.label, len(result.direct_ms), spread(result.direct_ms),
                 spread(result.hub_ms), hub - direct, hub / direct if direct else 0.0,
                 tail_direct, tail_hub, tail_hub - tail_direct))
