"""A quiet client's query round trip through plasticarium-hub while 0, 1 and
4 other clients flood it, each writing azimuth messages as fast as the hub
takes them and reading nothing: the round trip in ms (median, p99) and in
the viewer's frames (the messages the viewer read between the query and its
reply, the kernel's count for its end of the hub's link: it takes one a
frame while it has a backlog), and the hub's peak memory (VmHWM) under the
flood. The viewer shows the surface patch, where the hub's marker is one
query."""

import time

import harness
from plasticarium import codes

from .driving import BenchError
from .timing import median, percentile

FLOOD_MESSAGE = codes.message(codes.SET_AZIMUTH, 45)
MODE = codes.mode_message(codes.mode_number("surface"))
QUERY = codes.selection_message(5, "z")
# Each flooder has put this many messages into the viewer before the
# quiet client's queries begin.
HEAD_START = 100


class FloodResult:
    def __init__(self, flooders):
        self.flooders = flooders
        self.ms = []
        self.frames = []


def peak_rss_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_hub_flood(hubbed, viewer_port, queries, progress):
    """The quiet client is the hubbed viewer's own timed link."""
    hub = hubbed.hub
    hub_port = harness.wait_until(lambda: harness.client_port_of(hub.program.pid, viewer_port),
                                  20, "the hub's link to the viewer is not found")
    viewer_end = harness.ViewerEnd(client_port=hub_port, port=viewer_port)

    def taken():
        arrived, unread, _ = viewer_end.counts()
        return (arrived - unread) // 4

    link = hubbed.link
    link.send(MODE + QUERY)
    link.replies(1, 30)
    results = []
    try:
        for flooders in (0, 1, 4):
            progress("a quiet client's %d queries beside %d flooding clients" % (queries, flooders))
            result = FloodResult(flooders)
            floods = [harness.Flooder(hub.listen, FLOOD_MESSAGE) for _ in range(flooders)]
            try:
                start = taken()
                harness.wait_until(lambda: taken() >= start + HEAD_START * flooders, 120,
                                   "the flood never reached the viewer")
                for _ in range(queries):
                    before = taken()
                    sent = time.perf_counter()
                    link.send(QUERY)
                    (_, arrival), = link.replies(1, 60)
                    result.ms.append((arrival - sent) * 1000.0)
                    result.frames.append(taken() - before)
            finally:
                for flood in floods:
                    flood.close()
            results.append(result)
    finally:
        viewer_end.close()
    if not hub.program.alive():
        raise BenchError("the hub ended under the flood; it said:\n" + hub.text())
    return results, peak_rss_kb(hub.program.pid)


def print_hub_flood(results, peak_kb, queries):
    print()
    print("A quiet client's status query through plasticarium-hub beside clients that flood "
          "it (%d queries each, the surface patch): the round trip in ms and in the viewer's "
          "frames, median and p99." % queries)
    print()
    print("| flooding clients | ms, median | ms, p99 | frames, median | frames, p99 | frames, "
          "worst |")
    print("|---|---|---|---|---|---|")
    for result in results:
        print("| %d | %.2f | %.2f | %d | %d | %d |"
              % (result.flooders, median(result.ms), percentile(result.ms, 0.99),
                 median(result.frames), percentile(result.frames, 0.99), max(result.frames)))
    print()
    print("The hub's peak memory (VmHWM) after the floods: %.1f MB." % (peak_kb / 1024.0))
