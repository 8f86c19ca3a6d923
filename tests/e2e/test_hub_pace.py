"""plasticarium-hub under load, with the real viewer behind it: clients
that flood beside a quiet one, a watcher through a long write, clients that
end their sending side, the limit of open files, keep-alive.

The hub's fairness is judged by what cannot vary with the machine's load:
the order in which it forwards the clients' messages (its watch tells each
one as it goes) and the most the viewer ever has waiting unread (the kernel's
count for its end of the hub's link). How many frames a query waits is a
figure for `bench --hub`, not a test.
"""

import contextlib
import os
import re
import socket
import subprocess
import threading
import time
import unittest

import harness
from plasticarium import codes

HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
VIEWER_PORT = codes.PORT
# A flooder's messages: the model's rotation, which changes no reply.
FLOOD = b"4045"
# What the hub's pace lets wait unhandled in the viewer: its window, and
# beyond it its marker, one query in the surface patch.
WINDOW = 4
MARKER = 1
MESSAGE = 4
# The peak of the hub's memory under a flood.
MOST_RSS_KB = 20 * 1024


def peak_rss_kb(pid):
    """The most memory the process has held at once (VmHWM)."""
    with open("/proc/%d/status" % pid) as status:
        return int(re.search(r"VmHWM:\s+(\d+) kB", status.read()).group(1))


def sanitized(pid):
    """A program built with the sanitizers (their runtimes are the system's
    shared libraries), whose shadow memory is no part of what it holds."""
    with open("/proc/%d/maps" % pid) as maps:
        text = maps.read()
    return "libasan" in text or "libubsan" in text


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class FloodBesideAQuietClient(unittest.TestCase):

    QUERIES = 40

    def test_the_quiet_client_waits_a_turn_and_the_window_whoever_floods(self):
        for flooders in (0, 1, 4):
            with self.subTest(flooders=flooders), contextlib.ExitStack() as stack:
                session = stack.enter_context(harness.Session())
                session.wait_for_text(harness.WAITING)
                # Any client's quit ends it here: the quiet client comes last.
                hub = stack.enter_context(harness.Hub(["--quit", "anyone"]))
                hub_port = harness.wait_until(
                    lambda: harness.client_port_of(hub.program.pid, VIEWER_PORT), 20,
                    "the hub's link to the viewer is not found")
                viewer_end = harness.ViewerEnd(client_port=hub_port, port=VIEWER_PORT)
                stack.callback(viewer_end.close)
                watcher = hub.watcher()
                stack.callback(watcher.close)
                watcher.lines_until_ready()
                most_unread = [0]

                def taken():
                    arrived, unread, _ = viewer_end.counts()
                    most_unread[0] = max(most_unread[0], unread)
                    return (arrived - unread) // MESSAGE

                def joined():
                    line = watcher.until(lambda line: line.startswith("join "), 20)[-1]
                    return line.split()[1]

                # The flooders first, so that the quiet client, which joins
                # after them, has to be given its turn.
                floods = [harness.Flooder(hub.listen, FLOOD) for _ in range(flooders)]
                for flood in floods:
                    stack.callback(flood.close)
                flooder_ids = [joined() for _ in floods]
                quiet = hub.client()
                stack.callback(quiet.close)
                me = joined()
                # The surface patch: the hub's marker is one query there.
                quiet.sendall(b"0300S052")
                self.assertEqual(harness.receive_replies(quiet, 1), [b"499"])
                watcher.until(lambda line: line == "send %s S052" % me, 20)
                if floods:
                    # Every flooder has a backlog in the viewer already.
                    start = taken()
                    harness.wait_until(lambda: taken() > start + 100 * flooders, 60,
                                       "the flood never reached the viewer")
                # The quiet client's queries all wait in the hub at once: at
                # each of its turns it has one to send.
                quiet.sendall(b"S052" * self.QUERIES)
                for _ in range(self.QUERIES):
                    self.assertEqual(harness.receive_replies(quiet, 1), [b"499"])
                    taken()
                # In turn: between two of the quiet client's messages, one
                # at most of each flooder.
                sent = 0
                between = []
                while sent < self.QUERIES:
                    line = watcher.line(60)
                    self.assertIsNotNone(line, "the watch ended; the hub said:\n" + hub.text())
                    words = line.split()
                    if words[0] != "send":
                        continue
                    if words[1] == me:
                        sent += 1
                        between.append([])
                    elif between:
                        between[-1].append(words[1])
                gaps = between[:-1]
                for gap in gaps:
                    for flooder in flooder_ids:
                        self.assertLessEqual(
                            gap.count(flooder), 1,
                            "%d flooders: flooder %s went %d times between two of the quiet "
                            "client's messages (%s)"
                            % (flooders, flooder, gap.count(flooder), gap))
                for flooder in flooder_ids:
                    self.assertTrue(any(flooder in gap for gap in gaps),
                                    "flooder %s never sent beside the quiet client" % flooder)
                # Never more in the viewer than the window and a marker: a
                # query there waits for those alone.
                self.assertLessEqual(most_unread[0], (WINDOW + MARKER) * MESSAGE,
                                     "%d flooders: %d bytes waited in the viewer"
                                     % (flooders, most_unread[0]))
                for flood in floods:
                    self.assertTrue(flood.alive(), "a flooder's link broke")
                self.assertNotIn("dropped", hub.text())
                if floods and not sanitized(hub.program.pid):
                    self.assertLess(peak_rss_kb(hub.program.pid), MOST_RSS_KB)
                # A quit goes in its turn too, whoever floods.
                quiet.sendall(b"Q000")
                self.assertEqual(session.wait_exit(), 0)
                self.assertEqual(hub.wait_exit(), 0, hub.text())
                for flood in floods:
                    flood.close()


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class WatcherThroughALongWrite(unittest.TestCase):

    MESSAGES = 20000

    def test_a_watcher_that_reads_sees_every_message_and_is_never_dropped(self):
        _, hub, watcher = harness.viewer_hub_and_watcher(self.addCleanup)
        client = hub.client()
        self.addCleanup(client.close)
        me = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        # The surface patch draws fast: the write takes seconds, not minutes.
        client.sendall(b"0300")
        writing = threading.Thread(target=client.sendall, args=(b"3045" * self.MESSAGES,),
                                   daemon=True)
        writing.start()
        sent = 0
        while sent < self.MESSAGES:
            line = watcher.line(timeout=120)
            self.assertIsNotNone(line, "the watch ended; the hub said:\n" + hub.text())
            if line == "send %s 3045" % me:
                sent += 1
        writing.join(60)
        self.assertNotIn("dropped", hub.text())
        if not sanitized(hub.program.pid):
            self.assertLess(peak_rss_kb(hub.program.pid), MOST_RSS_KB)
        client.sendall(b"Q000")
        watcher.until(lambda line: line == "end")
        self.assertEqual(hub.wait_exit(), 0, hub.text())


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class AClientThatEndsItsSide(unittest.TestCase):

    def test_it_still_gets_its_replies_and_then_the_end_of_the_stream(self):
        _, hub, watcher = harness.viewer_hub_and_watcher(self.addCleanup)
        # nc -N ends its sending side once its input is done, then reads
        # until the hub closes; a program of its own does the same.
        done = subprocess.run(["nc", "-N", "127.0.0.1", str(hub.listen)], input=b"0300S052",
                              capture_output=True, timeout=60)
        self.assertEqual((done.returncode, done.stdout), (0, b"499"), done.stderr)
        client = hub.client()
        client.sendall(b"S152S052")
        client.shutdown(socket.SHUT_WR)
        self.assertEqual(harness.receive_replies(client, 2), [b"499", b"499"])
        self.assertTrue(harness.end_of_stream(client))
        client.close()
        # One whose last message needs no reply is closed as soon as it
        # has gone to the viewer; both left as clients do.
        toggler = hub.client()
        toggler.sendall(b"1000")
        toggler.shutdown(socket.SHUT_WR)
        self.assertTrue(harness.end_of_stream(toggler))
        toggler.close()
        lines = watcher.until(lambda line: line.endswith(" 1000"))
        watcher.until(lambda line: line.startswith("leave ") and
                      line.split()[1] == lines[-1].split()[1])
        harness.wait_until(lambda: len(re.findall(r"^client \d+ left$", hub.text(),
                                                  re.M)) == 3, 20,
                           "not every client left as clients do:\n" + hub.text())


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class AScriptBesideAFlood(unittest.TestCase):

    # Messages that need no reply, so that nothing makes the script wait for
    # the hub to forward them: they queue behind the flood.
    LINES = ["mode surface", "select 5 y", "value 600"] + [
        "elevation %d" % degrees for degrees in range(10, 130, 10)]

    def test_it_leaves_once_the_hub_has_forwarded_all_it_sent(self):
        _, hub, watcher = harness.viewer_hub_and_watcher(self.addCleanup)
        flood = harness.Flooder(hub.listen, FLOOD)
        self.addCleanup(flood.close)
        watcher.until(lambda line: line.startswith("send ") and line.endswith(FLOOD.decode()))
        done = subprocess.run([REMOTE, "--port", str(hub.listen), "-f", "-"],
                              input="\n".join(self.LINES) + "\n", capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        # What runs next finds the session as the script left it.
        after = harness.Watcher(hub.watch)
        self.addCleanup(after.close)
        state = after.lines_until_ready()[1].split()
        self.assertEqual(state[state.index("elevation") + 1], "120", state)


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class AtTheLimitOfOpenFiles(unittest.TestCase):

    # The hub's own descriptors (standard streams, its listeners, the link to
    # the viewer) and a few clients.
    LIMIT = 12

    def test_it_says_so_once_does_not_spin_and_takes_the_next_once_one_leaves(self):
        with harness.Session() as session:
            session.wait_for_text(harness.WAITING)
            hub = harness.Program(["prlimit", "--nofile=%d:%d" % (self.LIMIT, self.LIMIT), HUB])
            self.addCleanup(hub.stop)
            hub.wait_for_text("plasticarium-hub ready", 20)
            clients = []
            self.addCleanup(lambda: [client.close() for client in clients])
            # Clients come until the hub has no descriptor left: its console
            # says so as it meets the limit.
            while "cannot take a new connection" not in hub.text():
                self.assertLess(len(clients), self.LIMIT, hub.text())
                clients.append(socket.create_connection(("127.0.0.1", 55556), timeout=20))
                harness.wait_until(lambda: hub.text().count(" joined ") >= len(clients), 20,
                                   "the hub did not take a client below its limit")
            # One more waits in the listener's queue, which stays readable.
            waiting = socket.create_connection(("127.0.0.1", 55556), timeout=20)
            clients.append(waiting)
            # It sleeps in poll until something happens, and says nothing more.
            harness.wait_until(lambda: harness.asleep_in_poll(hub.pid), 20,
                               "the hub spins at the limit of open files")
            self.assertEqual(hub.text().count("cannot take a new connection"), 1, hub.text())
            # A client that was taken still gets its replies.
            clients[0].sendall(b"S000")
            self.assertEqual(harness.receive_replies(clients[0], 1), [b"499"])
            # One leaves: the waiting one is taken and served.
            clients[1].close()
            harness.wait_until(lambda: hub.text().count(" joined ") == len(clients), 20,
                               "the waiting client was never taken:\n" + hub.text())
            waiting.sendall(b"S000")
            self.assertEqual(harness.receive_replies(waiting, 1), [b"000"])


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class KeepAlive(unittest.TestCase):

    def test_every_accepted_connection_probes_a_silent_peer(self):
        with harness.Session() as session:
            session.wait_for_text(harness.WAITING)
            hub = harness.Hub()
            self.addCleanup(hub.close)
            client = hub.client()
            self.addCleanup(client.close)
            watcher = hub.watcher()
            self.addCleanup(watcher.close)

            def client_taken():
                joined = " joined from 127.0.0.1:%d" % client.getsockname()[1]
                harness.wait_until(lambda: joined in hub.text(), 20,
                                   "the hub never took the client:\n" + hub.text())

            # (what connects, the hub's port it connects to, what the hub
            # does once it has taken it: the kernel finishes the handshake
            # before the hub accepts and sets its options)
            peers = [("a client", client, hub.listen, client_taken),
                     ("a watcher", watcher.socket, hub.watch, watcher.lines_until_ready)]
            for name, peer, port, taken in peers:
                with self.subTest(name):
                    taken()
                    local = peer.getsockname()[1]
                    # ss names the hub's end by its port and the peer's.
                    shown = harness.wait_until(lambda: subprocess.run(
                        ["ss", "-tnoH", "state", "established",
                         "( sport = :%d and dport = :%d )" % (port, local)],
                        capture_output=True, text=True, check=True).stdout.strip(), 20,
                        "no connection shown")
                    self.assertIn("timer:(keepalive,", shown)


if __name__ == "__main__":
    unittest.main()
