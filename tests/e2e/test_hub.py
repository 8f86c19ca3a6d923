"""plasticarium-hub in front of the real viewer, with real clients.

The viewer runs on an Xvfb of its own (the harness's Session), the hub is
the real program, and the clients are plain TCP sockets (and the real
plasticarium-remote), all in the test's own network namespace.
"""

import os
import random
import signal
import socket
import struct
import subprocess
import threading
import time
import unittest

import harness

HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")


def either(code):
    """A value set with `code` reads back as the code or one below it."""
    return {b"%03d" % code, b"%03d" % (code - 1)}


def replies(client, count, timeout=20):
    """`count` replies of three bytes, or fails."""
    return harness.receive_replies(client, count, timeout)


def nothing_arrives(client, wait):
    """True when no byte arrives within `wait` seconds."""
    client.settimeout(wait)
    try:
        return client.recv(16) == b""
    except socket.timeout:
        return True
    finally:
        client.settimeout(None)


def in_pieces(data, rng):
    """`data` cut at random places, message boundaries ignored."""
    pieces = []
    while data:
        cut = rng.randint(1, 7)
        pieces.append(data[:cut])
        data = data[cut:]
    return pieces


def watched_hub_with_a_client(test):
    """A viewer, its hub, a watcher that has read the hub's state, and a
    client of the hub that has joined; all closed at `test`'s clean-up.
    Returns (hub, watcher, client, the client's id)."""
    _, hub, watcher = harness.viewer_hub_and_watcher(test.addCleanup)
    client = hub.client()
    test.addCleanup(client.close)
    client_id = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
    return hub, watcher, client, client_id


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubWithThreeClients(unittest.TestCase):

    def test_bursts_a_leave_mid_message_an_unanswered_query_and_quit(self):
        with harness.Session() as session:
            session.wait_for_text(harness.WAITING)
            hub = harness.Hub()
            self.addCleanup(hub.close)
            watcher = hub.watcher()
            self.addCleanup(watcher.close)
            first = watcher.lines_until_ready()
            self.assertTrue(first[0].startswith("plasticarium-hub 2 viewer 127.0.0.1:55555"),
                            first)
            a, b, c = hub.client(), hub.client(), hub.client()
            for client in (a, b, c):
                self.addCleanup(client.close)

            # a sets points 0, 1 and 2 of the patch to codes that tell their
            # readers apart: each client then reads only its own point.
            a.sendall(b"0300S0016600S0116700S0216800")
            self.assertEqual(replies(a, 3), [b"499"] * 3)
            own = [(a, b"S001", 600), (b, b"S011", 700), (c, b"S021", 800)]
            rng = random.Random(17)
            queries = 25
            streams = [(client, in_pieces(query * queries, rng)) for client, query, _ in own]
            while any(pieces for _, pieces in streams):
                client, pieces = rng.choice([s for s in streams if s[1]])
                client.sendall(pieces.pop(0))
            for client, query, code in own:
                got = replies(client, queries)
                self.assertTrue(set(got) <= either(code), "%r got %r" % (query, got))

            # c leaves with half a message unsent: b's next message is not
            # read shifted, and nobody else gets anything of c's.
            c.sendall(b"S02")
            c.close()
            watcher.until(lambda line: line.startswith("leave ") and "partial S02" in line)
            b.sendall(b"S011")
            self.assertIn(replies(b, 1)[0], either(700))

            # A twist query is never answered; the query after it is b's.
            # (Clients that send at once take turns: b waits until a's two
            # messages have gone, so that a's query meets the twist.)
            a.sendall(b"0100S000")
            watcher.until(lambda line: line.startswith("send ") and line.endswith(" S000"))
            b.sendall(b"0300S152")
            self.assertEqual(replies(b, 1), [b"499"])
            self.assertTrue(nothing_arrives(a, 0.5), "a got a reply")

            # A quit from one client ends the viewer, then the hub; everyone
            # sees the end of the stream.
            a.sendall(b"Q000")
            self.assertEqual(session.wait_exit(), 0, session.text())
            self.assertEqual(hub.wait_exit(), 0, hub.text())
            self.assertTrue(harness.end_of_stream(a))
            self.assertTrue(harness.end_of_stream(b))
            watcher.until(lambda line: line == "end")
            self.assertIsNone(watcher.line())

            # The watch port told every message with its sender, in the
            # order forwarded, and every reply with its receiver.
            lines = watcher.seen
            ids = {}
            for line in lines:
                word = line.split()
                if word[0] == "join":
                    ids[len(ids)] = word[1]
            self.assertEqual(len(ids), 3, lines)
            sent = [line for line in lines if line.startswith("send ")]
            self.assertEqual(sent[:4], ["send %s %s" % (ids[0], m)
                                        for m in ("0300", "S001", "6600", "S011")])
            self.assertEqual(sent[-1], "send %s Q000" % ids[0])
            self.assertEqual(len([line for line in lines if line.startswith("reply %s " % ids[2])]),
                             queries)
            self.assertIn("client %s left mid-message; its 3 last bytes were not forwarded"
                          % ids[2], hub.text())


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class RemoteJoiningASession(unittest.TestCase):

    # (what another client sends first and the replies it reads; the
    # remote's arguments; its exit status; what it prints; what it sends)
    CASES = [
        ("a selection in the surface mode another client set",
         b"0300S0526520", 1, ["select 5 z"], 0, either(520), ["S052"]),
        ("solid on where another client made it solid sends no flip",
         b"1000", 0, ["solid on", "select 5 z"], 0, either(520), ["S052"]),
        ("a query in the twist mode another client set is refused",
         b"0100", 0, ["query"], 2, None, []),
    ]

    def test_the_remote_checks_its_script_against_the_session(self):
        hub, watcher, other, other_id = watched_hub_with_a_client(self)
        for name, setup, answers, args, status, printed, sends in self.CASES:
            with self.subTest(name):
                other.sendall(setup)
                replies(other, answers)
                done = subprocess.run([REMOTE, "--port", "55556"] + args,
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, status, done.stderr)
                if printed is not None:
                    self.assertEqual(len(done.stdout.split()), 1, done.stdout)
                    self.assertIn(done.stdout.strip().encode(), printed)
                else:
                    self.assertIn("line 1: query", done.stderr)
                    self.assertIn("the session the hub holds (mode twist", done.stderr)
                # What the remote sent, from its join to its leave.
                if status == 2:
                    # Refused before connecting: the next event is the
                    # other client's next message.
                    other.sendall(b"0300")
                    marker = "send %s 0300" % other_id
                    self.assertEqual(watcher.until(lambda line: line.startswith("join ") or
                                                   line == marker)[-1], marker)
                    continue
                remote = watcher.until(lambda line: line.startswith("join ") and
                                       line.split()[1] != other_id)[-1].split()[1]
                lines = watcher.until(lambda line: line == "leave " + remote)
                self.assertEqual([line.split()[2] for line in lines
                                  if line.startswith("send %s " % remote)], sends)
        other.sendall(b"Q000")
        self.assertEqual(hub.wait_exit(), 0, hub.text())


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class RemoteLeavingASlowViewer(unittest.TestCase):
    def test_what_the_hub_has_not_forwarded_yet_is_said_and_still_reaches_the_viewer(self):
        session, hub, watcher = harness.viewer_hub_and_watcher(self.addCleanup)
        # A viewer that takes nothing (stopped) holds the hub's forwarding
        # at its few unhandled messages, longer than the remote waits.
        os.kill(session.process.pid, signal.SIGSTOP)
        self.addCleanup(os.kill, session.process.pid, signal.SIGCONT)
        elevations = ["elevation %d" % (10 * step) for step in range(1, 13)]
        done = subprocess.run([REMOTE, "--port", "55556", "--reply-timeout", "1", "mode bend"]
                              + elevations, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("had not forwarded all this sent within 1000 ms", done.stderr)
        remote = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        os.kill(session.process.pid, signal.SIGCONT)
        # The hub ends the departed client's link once all it sent is on.
        lines = watcher.until(lambda line: line == "leave " + remote, timeout=30)
        self.assertEqual(len([line for line in lines if line.startswith("send %s " % remote)]),
                         1 + len(elevations), lines)
        state = [line for line in hub.watcher().lines_until_ready() if line.startswith("state ")]
        self.assertIn(" mode 2 ", state[0])
        self.assertIn(" elevation 120 ", state[0])


class HeldBackWatch:
    """A stand-in watch port in front of the hub's: it passes on the hub's
    lines, but holds back ``ready`` and all after it until ``release()``,
    so that what the hub tells after the state reaches its reader late."""

    def __init__(self, watcher):
        self.watcher = watcher
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.at_ready = threading.Event()
        self.released = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        reader, _ = self.listener.accept()
        with reader:
            line = self.watcher.line()
            while line is not None:
                if line == "ready":
                    self.at_ready.set()
                    self.released.wait(30)
                try:
                    reader.sendall(line.encode("ascii") + b"\n")
                    line = self.watcher.line(timeout=30)
                except OSError:
                    return  # the reader, or at the test's end the hub's watch, has gone

    def release(self):
        self.released.set()

    def close(self):
        self.released.set()
        self.listener.close()


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class RemoteJoiningWhileAnotherDrives(unittest.TestCase):

    def session_in_the_surface_mode(self):
        """A viewer, its hub, a watcher and another client that has shown
        the patch; returns (hub, watcher, other, other's id)."""
        hub, watcher, other, other_id = watched_hub_with_a_client(self)
        other.sendall(b"0300")
        watcher.until(lambda line: line == "send %s 0300" % other_id)
        return hub, watcher, other, other_id

    def test_what_others_send_before_the_join_counts(self):
        hub, watcher, other, other_id = self.session_in_the_surface_mode()
        # The remote reads the state while the patch is shown; before it
        # hears "ready", another client switches to the twist.
        relay_source = hub.watcher()
        self.addCleanup(relay_source.close)
        relay = HeldBackWatch(relay_source)
        self.addCleanup(relay.close)
        remote = subprocess.Popen([REMOTE, "--port", "55556", "--watch", str(relay.port),
                                   "select 0 z"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        self.addCleanup(remote.kill)
        self.assertTrue(relay.at_ready.wait(30), "the relay never read the hub's ready")
        other.sendall(b"0100")
        watcher.until(lambda line: line == "send %s 0100" % other_id)
        relay.release()
        out, err = remote.communicate(timeout=60)
        self.assertEqual(remote.returncode, 2, err)
        self.assertEqual(out, "")
        self.assertIn("line 1: select 0 z", err)
        self.assertIn("(mode twist", err)
        # It joined, saw the twist, and left without sending anything.
        joined = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        lines = watcher.until(lambda line: line == "leave " + joined)
        self.assertEqual([line for line in lines if line.startswith("send %s " % joined)],
                         [])

    def test_a_reply_lost_to_a_switch_after_the_join_names_the_hub(self):
        hub, watcher, other, other_id = self.session_in_the_surface_mode()
        # The script's pause leaves the other client time to switch to the
        # twist, where the second selection is never answered.
        remote = subprocess.Popen([REMOTE, "--port", "55556", "select 0 z", "wait 3000",
                                   "select 0 z"], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
        self.addCleanup(remote.kill)
        joined = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        watcher.until(lambda line: line == "send %s S002" % joined)
        other.sendall(b"0100")
        watcher.until(lambda line: line == "send %s 0100" % other_id)
        out, err = remote.communicate(timeout=60)
        self.assertEqual(remote.returncode, 1, err)
        self.assertEqual(out, "499\n")
        self.assertIn("line 3: select 0 z: no reply within 2 s (another client of the hub may "
                      "have changed the mode since this one joined)", err)


def slow_reader(port):
    """A client that reads as little as the system lets it."""
    client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
    client.connect(("127.0.0.1", port))
    return client


def seconds_left(deadline):
    """What is left until `deadline`, at least a moment, so that a socket
    timeout set from it still tells a blocked call from a slow one."""
    return max(deadline - time.monotonic(), 0.1)


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubWithASlowReader(unittest.TestCase):

    # Queries the client that stops reading sends, all at once: their
    # replies are more than its own receive buffer, what the hub's system
    # holds for it and --client-buffer together.
    FLOOD = 4096

    # Nothing may keep the test longer than this: every blocking call below
    # has a socket timeout taken from it.
    SECONDS = 120

    def start(self, buffer):
        session = harness.Session()
        self.addCleanup(session.close)
        session.wait_for_text(harness.WAITING)
        hub = harness.Hub(["--client-buffer", buffer])
        self.addCleanup(hub.close)
        worker = hub.client()
        self.addCleanup(worker.close)
        return hub, worker

    def test_a_client_that_stops_reading_is_no_longer_read_and_loses_nothing(self):
        hub, worker = self.start("64")
        deadline = time.monotonic() + self.SECONDS
        worker.settimeout(seconds_left(deadline))
        worker.sendall(b"0300")
        slow = slow_reader(hub.listen)
        self.addCleanup(slow.close)
        slow.settimeout(seconds_left(deadline))
        # The system takes all of it: the hub reads only as far as the
        # replies it holds for the slow client let it, the rest waits.
        slow.sendall(b"S001" * self.FLOOD)
        # The others go on meanwhile: each query of the worker is answered.
        for _ in range(20):
            worker.settimeout(seconds_left(deadline))
            worker.sendall(b"S002")
            self.assertEqual(replies(worker, 1, seconds_left(deadline)), [b"499"])
        self.assertNotIn(" dropped", hub.text())
        # Once it reads, every reply it is owed comes, in order; nothing was
        # dropped on the way.
        got = replies(slow, self.FLOOD, seconds_left(deadline))
        self.assertEqual(set(got), {b"499"})
        self.assertTrue(nothing_arrives(slow, 0.5))
        self.assertNotIn(" dropped", hub.text())
        worker.sendall(b"Q000")
        self.assertEqual(hub.wait_exit(), 0, hub.text())

    def test_a_watcher_that_stops_reading_is_dropped_and_the_others_go_on(self):
        # A watcher is told the whole state first, which is more than the
        # rest of its buffer here; no watcher of the test's own is open, so
        # that only the slow one falls behind.
        hub, worker = self.start("4096")
        deadline = time.monotonic() + self.SECONDS
        worker.settimeout(seconds_left(deadline))
        worker.sendall(b"0300")
        slow = slow_reader(hub.watch)
        self.addCleanup(slow.close)
        # The worker reads all of its replies throughout, each a few lines
        # on the watch port.
        while " dropped: it stopped reading" not in hub.text():
            if time.monotonic() > deadline:
                break
            worker.settimeout(seconds_left(deadline))
            worker.sendall(b"S001" * 256)
            self.assertEqual(len(replies(worker, 256, seconds_left(deadline))), 256)
        try:
            hub.program.wait_for_text(" dropped: it stopped reading", seconds_left(deadline))
        except AssertionError:
            self.fail("the hub never dropped the watcher that stopped reading; it said:\n"
                      + hub.text())
        said = [line for line in hub.text().splitlines() if " dropped: " in line]
        self.assertEqual(len(said), 1, hub.text())
        self.assertTrue(said[0].startswith("watcher "), said)
        self.assertTrue(harness.end_of_stream(slow, timeout=seconds_left(deadline),
                                              skip_unread=True))
        worker.settimeout(seconds_left(deadline))
        worker.sendall(b"S001")
        self.assertEqual(len(replies(worker, 1, seconds_left(deadline))), 1)
        worker.sendall(b"Q000")
        self.assertEqual(hub.wait_exit(), 0, hub.text())


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubFailures(unittest.TestCase):

    def test_a_viewer_out_of_reach_or_a_port_taken_ends_it_with_status_1(self):
        # (name, the hub's arguments, whether another client holds the
        # viewer, what the hub says: what failed, then on the next line what
        # it means and what to do; whether the viewer is left free)
        cases = [
            ("no viewer", ["--port", "55550"], False,
             "could not reach the viewer at 127.0.0.1:55550 within 1 s: Connection refused\n"
             "nothing listens on port 55550 of 127.0.0.1: start the viewer first, or give the "
             "--host and --port it listens on\n", False),
            ("a viewer held by another client", [], True, "another client holds it", False),
            ("the client port taken", ["--listen", "55560"], False,
             "cannot listen for clients on 127.0.0.1:55560: Address already in use\n"
             "port 55560 is in use by another program (a hub already running?); end it, or "
             "start this one with --listen N\n", True),
            ("the watch port taken", ["--watch", "55560"], False,
             "cannot listen for watchers on 127.0.0.1:55560: Address already in use\n"
             "port 55560 is in use by another program (a hub already running?); end it, or "
             "start this one with --watch N\n", True),
        ]
        for name, args, held, said, left_free in cases:
            with self.subTest(name), harness.Session() as session, \
                    harness.holding_port("127.0.0.1", 55560):
                if held:
                    session.connect(wait_window=False)
                else:
                    session.wait_for_text(harness.WAITING)
                done = subprocess.run([HUB, "--connect-timeout", "1"] + args,
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertIn(said, done.stderr)
                if left_free:
                    # The hub took its ports first: the viewer never had it
                    # as its one client, and serves the next that comes.
                    self.assertNotIn(harness.CONNECTED, session.text())
                    session.connect()
                    session.send(b"0300S052")
                    self.assertEqual(session.reply(), b"499")

    def test_a_link_to_the_viewer_that_breaks_ends_it_with_status_1_and_says_what_to_do(self):
        # A stand-in viewer answers the hub's first two queries, then resets
        # the link, as a viewer that was killed with bytes unread does.
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(listener.close)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", harness.PORT))
        listener.listen(1)
        reset = threading.Event()

        def serve():
            listener.settimeout(60)
            link, _ = listener.accept()
            if harness.receive_exactly(link, 8, 60) is not None:
                link.sendall(b"499499")
            reset.wait(60)
            link.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            link.close()

        server = threading.Thread(target=serve, daemon=True)
        server.start()
        self.addCleanup(server.join, 60)
        self.addCleanup(reset.set)
        with harness.Hub(["--connect-timeout", "10"]) as hub:
            reset.set()
            self.assertEqual(hub.wait_exit(), 1, hub.text())
            self.assertIn("plasticarium-hub: the link to the viewer broke: Connection reset by "
                          "peer\nthe viewer ended the connection abruptly (it was ended or "
                          "failed); start it again\n", hub.text())


if __name__ == "__main__":
    unittest.main()
