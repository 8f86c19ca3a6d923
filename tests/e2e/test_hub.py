"""plasticarium-hub in front of the real viewer, with real clients.

The viewer runs on an Xvfb of its own (the harness's Session), the hub is
the real program, and the clients are plain TCP sockets (and the real
plasticarium-remote), all in the test's own network namespace.
"""

import os
import random
import socket
import subprocess
import unittest

import harness

HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")


def either(code):
    """A value set with `code` reads back as the code or one below it."""
    return {b"%03d" % code, b"%03d" % (code - 1)}


def replies(client, count, timeout=20):
    """`count` replies of three bytes, or fails."""
    taken = []
    for _ in range(count):
        reply = harness.receive_exactly(client, 3, timeout)
        if reply is None:
            raise AssertionError("reply %d of %d did not come (got %r)"
                                 % (len(taken) + 1, count, taken))
        taken.append(reply)
    return taken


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
            self.assertTrue(first[0].startswith("plasticarium-hub 1 viewer 127.0.0.1:55555"),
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
            a.sendall(b"0100S000")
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


@unittest.skipUnless(HUB, "plasticarium-hub is not built")
class HubFailures(unittest.TestCase):

    def test_a_viewer_out_of_reach_or_a_port_taken_ends_it_with_status_1(self):
        cases = [
            ("no viewer", ["--port", "55550"], False, "127.0.0.1:55550"),
            ("a viewer held by another client", [], True, "another client holds it"),
            ("the client port taken", ["--listen", "55560"], False, "127.0.0.1:55560"),
        ]
        for name, args, held, said in cases:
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


if __name__ == "__main__":
    unittest.main()
