"""The hub's session as the library follows it, against a stand-in hub: a
client port and a watch port on loopback whose lines the test writes. The
watch's greeting, state and events; a Viewer that starts from the session's
state, follows the others' messages and its own as the watch shows them
forwarded, and knows less once the watch breaks off."""

import socket
import threading
import unittest

import plasticarium
from plasticarium import codes
from plasticarium.session import parse_state_line, unescape
from harness import wait_until

REST = " ".join(["499"] * 48)
STATE = ("state mode 0 solid 1 torus 1 controls 1 elevation 30 azimuth 0 amount 700 "
         "centre 499 centre-selected 0 point 0 coord 0")


def greeting(state=STATE, clients=()):
    lines = ["plasticarium-hub 1 viewer 127.0.0.1:55555", state, "surface " + REST,
             "lattice " + " ".join(["499"] * 192)]
    lines += ["client %d %s" % client for client in clients]
    return "\n".join(lines + ["owner %d" % clients[0][0] if clients else "owner none",
                              "ready"]) + "\n"


class StandInHub:
    """A listener for clients and one for watchers, each on a free port."""

    def __init__(self, test):
        self.clients = socket.create_server(("127.0.0.1", 0))
        self.watchers = socket.create_server(("127.0.0.1", 0))
        self.port = self.clients.getsockname()[1]
        self.watch_port = self.watchers.getsockname()[1]
        for sock in (self.clients, self.watchers):
            test.addCleanup(sock.close)
        self.test = test

    def accept(self, listener):
        sock, address = listener.accept()
        sock.settimeout(10)
        self.test.addCleanup(sock.close)
        return sock, "%s:%d" % address

    def watcher(self, text):
        """Takes the next watcher and writes it `text`."""
        sock, _ = self.accept(self.watchers)
        sock.sendall(text.encode())
        return sock

    def answer(self, sock, reply):
        """A thread that takes the next message from `sock` (its .message)
        and answers it with `reply`."""
        def serve():
            thread.message = self.received(sock, 4)
            sock.sendall(reply)
        thread = threading.Thread(target=serve)
        thread.start()
        return thread

    def received(self, sock, count):
        data = b""
        while len(data) < count:
            piece = sock.recv(count - len(data))
            self.test.assertTrue(piece, "the client closed after %r" % data)
            data += piece
        return data


class WatchStream(unittest.TestCase):
    def test_the_state_the_clients_and_the_events(self):
        hub = StandInHub(self)
        sock = socket.create_connection(("127.0.0.1", hub.watch_port))
        far, _ = hub.accept(hub.watchers)
        far.sendall(greeting(clients=[(1, "127.0.0.1:4000"), (2, "127.0.0.1:4001")]).encode())
        watch = plasticarium.Watch(sock)
        self.addCleanup(watch.close)
        self.assertEqual((watch.version, watch.viewer), (1, "127.0.0.1:55555"))
        self.assertEqual(watch.clients, {1: "127.0.0.1:4000", 2: "127.0.0.1:4001"})
        self.assertEqual(watch.owner, 1)
        state = watch.state
        self.assertTrue(state.known)
        self.assertEqual((state.solid, state.cube, state.elevation, state.amount),
                         (True, False, 30, 700))
        far.sendall(b"join 3 127.0.0.1:4002\nsend 3 0300\nsend 3 S052\nreply 3 499\n"
                    b"later-hub-line 3 x\nsend 1 6520\nleave 2 partial 6\\x20\n"
                    b"send 3 6\\x20/0\nrefuse 3 Q000\nleave 3\nowner 1\nowner none\nend\n")
        events = list(watch)
        self.assertEqual(events, [
            plasticarium.Event("join", 3, "127.0.0.1:4002"),
            plasticarium.Event("send", 3, data=b"0300"),
            plasticarium.Event("send", 3, data=b"S052"),
            plasticarium.Event("reply", 3, data=b"499"),
            plasticarium.Event("send", 1, data=b"6520"),
            plasticarium.Event("leave", 2, data=b"6 "),
            plasticarium.Event("send", 3, data=b"6 /0"),
            plasticarium.Event("refuse", 3, data=b"Q000"),
            plasticarium.Event("leave", 3),
            plasticarium.Event("owner", 1),
            plasticarium.Event("owner", None),
            plasticarium.Event("end")])
        state = watch.state
        self.assertEqual((state.mode, state.point, state.coord), (codes.SURFACE, 5, 2))
        self.assertEqual(state.net_code(5, "z"), -10)   # "6 /0" decodes so
        self.assertTrue(state.ended)
        self.assertEqual(watch.clients, {1: "127.0.0.1:4000"})
        self.assertIsNone(watch.owner)
        with self.assertRaises(plasticarium.ConnectionLost):
            watch.next(1)

    def test_what_is_no_hub_is_refused(self):
        cases = [b"plasticarium 1 viewer x\n", b"HTTP/1.1 400 Bad Request\r\n", b""]
        for said in cases:
            with self.subTest(said=said):
                hub = StandInHub(self)
                sock = socket.create_connection(("127.0.0.1", hub.watch_port))
                far, _ = hub.accept(hub.watchers)
                far.sendall(said)
                far.close()
                with self.assertRaises(ConnectionError):
                    plasticarium.Watch(sock, timeout=5)

    def test_escapes_and_state_lines(self):
        self.assertEqual(unescape("S0\\x5c2\\\\\\xff"), b"S0\\2\\\xff")
        for bad in ("\\x4", "\\xzz", "\\q"):
            with self.subTest(bad=bad), self.assertRaises(ValueError):
                unescape(bad)
        for line in (STATE.replace("torus", "cube"), STATE + " 1", "surface 1 2 3",
                     "lattice " + REST, STATE.replace("700", "seven")):
            with self.subTest(line=line), self.assertRaises(ValueError):
                parse_state_line(line, plasticarium.State())


class ViewerInASession(unittest.TestCase):
    def join(self, state=STATE):
        """A Viewer connected through the stand-in hub, which names it client 5."""
        hub = StandInHub(self)
        joined = {}

        def on_accept():
            # The client link comes first; the watcher is told of it.
            joined["link"], address = hub.accept(hub.clients)
            joined["watch"] = hub.watcher(greeting(state, [(4, "127.0.0.1:1"), (5, address)]))

        accepting = threading.Thread(target=on_accept)
        accepting.start()
        viewer = plasticarium.connect(port=hub.port, watch_port=hub.watch_port, timeout=10,
                                      reply_timeout=5)
        self.addCleanup(viewer.close)
        accepting.join()
        # Before the viewer's close, which waits for the hub to close its
        # side, as a real hub does once all is forwarded.
        self.addCleanup(joined["link"].close)
        return hub, viewer, joined["link"], joined["watch"]

    def test_it_starts_from_the_session_and_follows_every_client(self):
        hub, viewer, link, watch = self.join()
        self.assertTrue(viewer.follows_session)
        self.assertEqual((viewer.state.solid, viewer.state.elevation), (True, 30))
        viewer.solid(True)       # solid already in this session: nothing to send
        viewer.cube(True)
        self.assertEqual(hub.received(link, 4), b"2000")
        # Until the watch shows it forwarded, the link's own message counts on top.
        self.assertTrue(viewer.state.cube)
        watch.sendall(b"send 5 2000\nsend 4 0300\n")
        wait_until(lambda: viewer.state.mode == codes.SURFACE, 10, "the mode never came")
        # Counted once, not twice.
        self.assertTrue(viewer.state.cube)
        watch.sendall(b"send 4 S151\n")
        wait_until(lambda: viewer.state.point == 15, 10, "the selection never came")
        answered = hub.answer(link, b"519")
        self.assertEqual(viewer.query(), 519)
        answered.join()
        self.assertEqual(answered.message, b"S151")
        # Another client's twist: the library refuses the query that would hang.
        watch.sendall(b"send 5 S151\nsend 4 0100\n")
        wait_until(lambda: viewer.state.mode == codes.TWIST, 10, "the twist never came")
        with self.assertRaises(ValueError):
            viewer.query()

    def test_its_own_messages_count_until_the_watch_shows_each_of_them(self):
        # (what, what this link sends, the watch's lines before the check,
        # the state then). Client 4 is another program; its last line, the
        # elevation 41, tells that the follower has read them all. Nothing
        # has settled: some of this link's messages are not yet shown.
        cases = [
            ("the same bytes from another client are not its echo",
             lambda v: v.cube(True), b"2000", b"send 4 2000\n", dict(cube=False)),
            ("another client's message and reply are not its echo",
             lambda v: v.cube(True), b"2000", b"send 4 5000\nsend 4 S000\nreply 4 700\n",
             dict(cube=True, controls=False)),
            ("one echo takes one message off",
             lambda v: (v.cube(True), v.controls(False)), b"20005000", b"send 5 2000\n",
             dict(cube=True, controls=False)),
            ("an echo after another client's message",
             lambda v: (v.cube(True), v.solid(False)), b"20001000",
             b"send 4 5000\nsend 5 2000\n", dict(cube=True, controls=False, solid=False)),
        ]
        for what, send, sent, lines, expected in cases:
            with self.subTest(what):
                hub, viewer, link, watch = self.join()
                send(viewer)
                self.assertEqual(hub.received(link, len(sent)), sent)
                watch.sendall(lines + b"send 4 3041\n")
                wait_until(lambda: viewer.state.elevation == 41, 10, "the watch was not read")
                state = viewer.state
                self.assertEqual({field: getattr(state, field) for field in expected}, expected)

    def test_raw_bytes_stay_known_through_the_session(self):
        hub, viewer, link, watch = self.join()
        viewer.raw(b"03")
        self.assertTrue(viewer.state.known)
        self.assertEqual(viewer.state.mode, codes.TAPER)   # half a message: nothing yet
        viewer.raw(b"00")
        self.assertEqual(viewer.state.mode, codes.SURFACE)
        self.assertEqual(hub.received(link, 4), b"0300")
        watch.sendall(b"send 5 0300\nsend 4 1000\n")
        wait_until(lambda: viewer.state.solid is False, 10, "the toggle never came")
        self.assertEqual(viewer.state.mode, codes.SURFACE)

    def test_its_own_message_shown_forwarded_before_the_write_returns_counts_once(self):
        hub, viewer, link, watch = self.join()
        write = viewer._write

        def write_then_the_watch_shows_it(data):
            # The hub can forward a message and its watch tell of it before
            # the write that sent it has returned.
            write(data)
            self.assertEqual(hub.received(link, 4), data)
            watch.sendall(b"send 5 " + data + b"\n")
            wait_until(lambda: viewer._state.solid is False, 10, "the watch was not followed")

        viewer._write = write_then_the_watch_shows_it
        viewer.solid(False)
        self.assertIs(viewer.state.solid, False)
        viewer._write = write
        watch.sendall(b"send 4 0300\n")
        wait_until(lambda: viewer.state.mode == codes.SURFACE, 10, "the mode never came")
        self.assertIs(viewer.state.solid, False)

    def test_a_watch_that_breaks_off_leaves_the_state_unknown(self):
        hub, viewer, link, watch = self.join()
        watch.close()
        wait_until(lambda: not viewer.follows_session, 10, "the follower never noticed")
        self.assertFalse(viewer.state.known)
        with self.assertRaises(plasticarium.StateUnknown):
            viewer.solid(False)
        viewer.mode("ffd")
        self.assertEqual(hub.received(link, 4), b"0400")
        self.assertEqual(viewer.state.mode, codes.FFD)

    def test_a_watch_line_it_cannot_read_ends_the_following_and_the_next_call_says_why(self):
        bad_lines = [b"send 4 03\\x0\n", b"refuse 4 \\xzz00\n", b"leave 4 partial \\q\n"]
        for bad in bad_lines:
            with self.subTest(line=bad):
                failures = []
                hook = threading.excepthook
                threading.excepthook = failures.append
                self.addCleanup(setattr, threading, "excepthook", hook)
                hub, viewer, link, watch = self.join()
                watch.sendall(b"send 4 0300\n" + bad)
                wait_until(lambda: not viewer.follows_session, 10, "it still follows")
                self.assertFalse(viewer.state.known)
                with self.assertRaises(plasticarium.StateUnknown) as raised:
                    viewer.mode("ffd")
                told = str(raised.exception)
                self.assertIn("no longer follows the session", told)
                self.assertIn(repr(bad.decode().rstrip("\n")), told)
                # Said once; the call after it goes out, and is the first
                # thing the hub gets.
                viewer.mode("ffd")
                self.assertEqual(hub.received(link, 4), b"0400")
                self.assertEqual(viewer.state.mode, codes.FFD)
                self.assertEqual(failures, [], "the follower thread died of it")
                threading.excepthook = hook

    def test_no_reply_through_the_hub_names_the_other_clients(self):
        hub, viewer, link, watch = self.join()
        viewer.reply_timeout = 0.2
        watch.sendall(b"send 4 0300\n")
        wait_until(lambda: viewer.state.mode == codes.SURFACE, 10, "the mode never came")
        with self.assertRaises(plasticarium.NoReply) as raised:
            viewer.select(5, "z")
        self.assertIn("another client of the hub may have changed the mode", str(raised.exception))

    def test_the_end_of_the_session(self):
        hub, viewer, link, watch = self.join()
        watch.sendall(b"send 4 Q000\nend\n")
        link.close()
        wait_until(lambda: viewer.state.ended, 10, "the end never came")
        with self.assertRaises(plasticarium.ConnectionLost):
            viewer.mode("taper")

    def test_a_guests_quit_the_hub_refuses_raises_refused_and_the_link_stays(self):
        hub, viewer, link, watch = self.join()
        quitting = threading.Thread(target=lambda: (hub.received(link, 4),
                                                    watch.sendall(b"refuse 5 Q000\n")))
        quitting.start()
        with self.assertRaises(plasticarium.Refused):
            viewer.quit()
        quitting.join()
        self.assertFalse(viewer.state.ended)
        # The link goes on: the next message is sent as any.
        viewer.mode("surface")
        self.assertEqual(hub.received(link, 4), b"0300")

    def test_no_watch_there_is_a_fresh_viewer(self):
        hub = StandInHub(self)
        watch_port = hub.watch_port
        hub.watchers.close()
        viewer = plasticarium.connect(port=hub.port, watch_port=watch_port, timeout=5)
        self.addCleanup(viewer.close)
        self.assertFalse(viewer.follows_session)
        self.assertEqual(viewer.state, plasticarium.State())


if __name__ == "__main__":
    unittest.main()
