"""plasticarium-hub's limits and patience, against a stand-in viewer whose
pace the test sets: one that answers the hub's first queries late, within
a long --connect-timeout, and one that stops reading while a client floods
the hub, so that the bytes waiting for the viewer reach their bound, then
reads again and answers every query as a viewer in the taper mode does (the
hub paces what it sends by the replies). The hub is the real program, the
clients plain TCP sockets, in the test's own network namespace. And the
command line that sets the limits."""

import contextlib
import socket
import subprocess
import threading
import time
import unittest

import harness

HUB = harness.HUB
MESSAGE = b"1000"  # the solid toggle: no reply, any number of times
# What may wait in the hub for the viewer, part of a message aside.
VIEWER_BACKLOG = 65536


class StandInViewer:
    """A listener on the viewer's port that takes one client (the hub),
    answers its first `queries` queries with "499" after `delay` seconds,
    and then reads only once `reading` is set; `cleanups` (an ExitStack)
    closes it."""

    def __init__(self, cleanups, queries=2, delay=0.0, receive_buffer=None):
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        if receive_buffer:
            # Taken over by the accepted socket: the viewer's system holds
            # little of what it is sent.
            self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        self.listener.bind(("127.0.0.1", harness.PORT))
        self.listener.listen(1)
        cleanups.callback(self.listener.close)
        self.queries, self.delay = queries, delay
        self.reading = threading.Event()
        self.received = bytearray()
        self.answered = threading.Event()
        self.hub_port = None  # the hub's end of its link, once it connected
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()
        cleanups.callback(self.thread.join, 30)

    def _serve(self):
        self.listener.settimeout(60)
        try:
            link, _ = self.listener.accept()
        except OSError:
            return
        with link:
            self.hub_port = link.getpeername()[1]
            link.settimeout(60)
            asked = harness.receive_exactly(link, 4 * self.queries, 60)
            # The pace of a viewer that is still opening its window; told
            # before the answer goes, so a hub that took it finds it told.
            time.sleep(self.delay)
            self.answered.set()
            if asked:
                link.sendall(b"499" * self.queries)
            self.reading.wait(120)
            # Reading again, with room: the rest comes at loopback's pace
            # even on a loaded machine.
            link.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1 << 20)
            taken = 0
            while True:
                try:
                    data = link.recv(65536)
                except OSError:
                    break
                if not data:
                    break
                self.received += data
                # Every whole query answered, as a taper viewer answers it.
                whole = len(self.received) - len(self.received) % 4
                queries = sum(1 for at in range(taken, whole, 4) if self.received[at] == 0x53)
                taken = whole
                if queries:
                    try:
                        link.sendall(b"499" * queries)
                    except OSError:
                        break


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubLimits(unittest.TestCase):

    # (what, how late the stand-in answers, the hub's --connect-timeout):
    # the hub waits for its first replies as long as it may take to
    # connect, and never less than two seconds.
    LATE = [("within a long --connect-timeout", 3.0, "30"),
            ("within the least wait, past a short --connect-timeout", 1.0, "0.5")]

    def test_a_viewer_that_answers_late_is_waited_for(self):
        for what, delay, connect_timeout in self.LATE:
            with self.subTest(what), contextlib.ExitStack() as stack:
                viewer = StandInViewer(stack, delay=delay)
                hub = stack.enter_context(harness.Hub(["--connect-timeout", connect_timeout],
                                                      timeout=60))
                self.assertTrue(viewer.answered.is_set())
                watcher = hub.watcher()
                stack.callback(watcher.close)
                self.assertIn("state mode 0 ", "\n".join(watcher.lines_until_ready()))
                client = hub.client()
                stack.callback(client.close)
                viewer.reading.set()
                client.sendall(MESSAGE)
                client_id = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
                watcher.until(lambda line: line == "send %s %s" % (client_id, MESSAGE.decode()))

    def test_a_full_backlog_holds_the_clients_back_and_loses_nothing(self):
        stack = contextlib.ExitStack()
        self.addCleanup(stack.close)
        viewer = StandInViewer(stack, receive_buffer=4096)
        hub = harness.Hub()
        self.addCleanup(hub.close)
        # Far beyond what the hub may hold; the viewer then takes it at the
        # pace of its replies, a few messages a round trip.
        flood = MESSAGE * (64 * 1024)   # 256 KiB
        client = hub.client()
        self.addCleanup(client.close)
        client.settimeout(120)
        sender = threading.Thread(target=client.sendall, args=(flood,), daemon=True)
        sender.start()
        pid = hub.program.pid
        # The kernel's counts of the hub's two ends: what it took from the
        # client, and what it handed on towards the viewer.
        from_client = harness.ViewerEnd(client, port=hub.listen)
        self.addCleanup(from_client.close)
        towards_viewer = harness.ViewerEnd(client_port=harness.PORT, port=viewer.hub_port)
        self.addCleanup(towards_viewer.close)

        def counts():
            arrived, unread, _ = from_client.counts()
            return arrived - unread, towards_viewer.counts()[2], harness.blocked_in_poll(pid)

        # The hub has taken what its bound allows and waits; the rest of
        # the flood waits in the kernel, not in the hub.
        harness.wait_until(lambda: harness.blocked_in_poll(pid), 60, "the hub never waited")
        taken, handed_on, _ = harness.steady(counts, 60, "the hub never stopped reading")
        print("the hub took %d bytes of the %d sent while the viewer read none, and handed "
              "%d on to the system" % (taken, len(flood), handed_on))
        self.assertLessEqual(taken - handed_on, VIEWER_BACKLOG + len(MESSAGE) - 1,
                             "the hub holds %d bytes for a viewer that read none"
                             % (taken - handed_on))
        # The viewer reads again: everything arrives, whole and in order.
        viewer.reading.set()
        sender.join(120)
        self.assertFalse(sender.is_alive(), "the flood never went out")
        # Between the client's messages the hub asks queries of its own
        # (markers: two taper queries, which change nothing) to learn when
        # the viewer has caught up; the client's arrive whole and in order.
        def clients():
            got = bytes(viewer.received)
            return b"".join(got[at:at + 4] for at in range(0, len(got) - len(got) % 4, 4)
                            if got[at:at + 4] != b"S000")

        harness.wait_until(lambda: len(clients()) >= len(flood), 60,
                           "the viewer got %d bytes of %d" % (len(clients()), len(flood)))
        self.assertEqual(clients(), flood)


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubCommandLine(unittest.TestCase):

    def test_each_limit_is_checked_before_the_viewer_is_looked_for(self):
        # No viewer listens: a refused line exits 2 with its reason at once.
        cases = [
            (["--client-buffer", "0"], "--client-buffer takes a number of bytes 1 ... 1073741824"),
            (["--client-buffer", "1073741825"], "--client-buffer takes a number of bytes"),
            (["--connect-timeout", "-1"], "--connect-timeout takes seconds, not -1"),
            (["--connect-timeout", "soon"], "--connect-timeout takes seconds, not soon"),
            (["--port", "0"], "--port takes 1 ... 65535, not 0"),
            (["--listen", "65536"], "--listen takes 1 ... 65535, not 65536"),
            (["--watch", "0"], "--watch takes 1 ... 65535, not 0"),
            (["--bind", ""], "--bind needs a name or an address"),
            (["--listen"], "--listen needs a value"),
            (["--bogus"], "unknown option --bogus"),
            (["extra"], "unexpected argument extra"),
        ]
        for argv, says in cases:
            with self.subTest(argv=argv):
                done = subprocess.run([HUB] + argv, capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn("plasticarium-hub: " + says, done.stderr)
        done = subprocess.run([HUB, "--help"], capture_output=True, text=True, timeout=30)
        self.assertEqual((done.returncode, done.stderr), (0, ""))
        self.assertIn("--client-buffer", done.stdout)


if __name__ == "__main__":
    unittest.main()
