"""A session on an IPv4 and on an IPv6 address: the real viewer, the hub
listening on 127.0.0.1 or ::1 in front of it, and the remote, the Python
library and the panel joining there. Each finds its own link among the
clients the hub's watch names ("127.0.0.1:PORT", "[::1]:PORT"), so what it
checks a script against, and what it follows, is the session's. And a hub
on other ports than its own: its watch port is the one after --listen
unless --watch names one, and the clients find it there.
"""

import contextlib
import os
import subprocess
import unittest

import harness
import plasticarium

HUB = harness.HUB
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
PANEL = os.environ.get("PLASTICARIUM_PANEL", "")

# (kind, the hub's --bind and the clients' --host, how the watch names a client)
ADDRESSES = [("IPv4", "127.0.0.1", "127.0.0.1:"), ("IPv6", "::1", "[::1]:")]


def joined_from(watcher, prefix):
    """The id of the next client to join, which must come from `prefix`."""
    words = watcher.until(lambda line: line.startswith("join "))[-1].split()
    assert words[2].startswith(prefix), words
    return words[1]


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class SessionOnEveryAddressKind(unittest.TestCase):

    def session(self, stack, bind, display=None):
        """The viewer, the hub on `bind`, a watcher that has read the state,
        and another client of the hub that has shown the patch; all closed
        with `stack`."""
        viewer = stack.enter_context(harness.Session(display=display))
        viewer.wait_for_text(harness.WAITING)
        hub = stack.enter_context(harness.Hub(["--bind", bind], host=bind))
        watcher = hub.watcher()
        stack.callback(watcher.close)
        watcher.lines_until_ready()
        other = hub.client()
        stack.callback(other.close)
        other_id = joined_from(watcher, "")
        other.sendall(b"0300")
        watcher.until(lambda line: line == "send %s 0300" % other_id)
        return viewer, hub, watcher

    def test_the_remote_and_the_library_join_the_session(self):
        for kind, address, named in ADDRESSES:
            with self.subTest(kind), contextlib.ExitStack() as stack:
                _, hub, watcher = self.session(stack, address)
                # A selection is answered in the surface mode the other
                # client set; checked against a fresh viewer's taper it
                # would be refused before anything is sent.
                done = subprocess.run([REMOTE, "--host", address, "--port", str(hub.listen),
                                       "--connect-timeout", "20", "select 5 z"],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (0, "499\n"), done.stderr)
                remote = joined_from(watcher, named)
                self.assertEqual(watcher.until(lambda line: line.startswith("leave "))[-2:],
                                 ["reply %s 499" % remote, "leave " + remote])

                with plasticarium.connect(host=address, port=hub.listen, timeout=20) as joined:
                    self.assertTrue(joined.follows_session)
                    self.assertEqual(joined.state.mode_name, "surface")
                    self.assertTrue(joined.local_address.startswith(named),
                                    joined.local_address)
                    # Its own toggle counts once, when the watch shows it.
                    library = joined_from(watcher, named)
                    joined.solid(True)
                    watcher.until(lambda line: line == "send %s 1000" % library)
                    self.assertIs(joined.state.solid, True)
                    self.assertEqual(joined.select(5, "z"), 499)
                    self.assertIs(joined.state.solid, True)

    @unittest.skipUnless(PANEL, "plasticarium-panel is not built")
    def test_the_panel_joins_the_session_and_knows_its_own_messages(self):
        for kind, address, named in ADDRESSES:
            with self.subTest(kind), contextlib.ExitStack() as stack:
                display = stack.enter_context(harness.Display())
                _, hub, watcher = self.session(stack, address, display)
                panel = harness.Panel(display, args=["--host", address,
                                                     "--port", str(hub.listen)])
                stack.callback(panel.stop)
                panel.wait_ready()
                panel.wait_ready_link()
                mine = joined_from(watcher, named)
                self.assertEqual(panel.text_of("mode-surface"), "on")
                # Its own toggle, seen again on the watch, is not counted as
                # another client's second one.
                panel.click("solid")
                watcher.until(lambda line: line == "send %s 1000" % mine)
                panel.wait_idle()
                self.assertEqual(panel.text_of("solid"), "on")
                # Another client's, through the same hub, is followed.
                done = subprocess.run([REMOTE, "--host", address, "--port", str(hub.listen),
                                       "--connect-timeout", "20", "controls off"],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 0, done.stderr)
                panel.wait_for(lambda p: p.text_of("controls") == "off",
                               "the panel did not follow the remote's controls off")
                self.assertEqual(panel.text_of("solid"), "on")
                # The remote that joined later is not taken for the panel.
                panel.click("controls")
                watcher.until(lambda line: line == "send %s 5000" % mine)
                panel.wait_idle()
                self.assertEqual((panel.text_of("controls"), panel.text_of("solid")),
                                 ("on", "on"))


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class SessionOnOtherPorts(unittest.TestCase):

    # (what, the hub's options, its watch port, the remote's --watch)
    CASES = [("--listen alone", ["--listen", "56100"], 56101, []),
             ("--listen and --watch", ["--listen", "56100", "--watch", "56300"], 56300,
              ["--watch", "56300"])]

    def test_the_watch_port_follows_listen_and_the_clients_find_it(self):
        for what, options, watch_port, remote_watch in self.CASES:
            with self.subTest(what), contextlib.ExitStack() as stack:
                viewer = stack.enter_context(harness.Session())
                viewer.wait_for_text(harness.WAITING)
                hub = stack.enter_context(harness.Hub(options, listen=56100, watch=watch_port))
                self.assertIn("watchers on 127.0.0.1:%d" % watch_port, hub.text())
                watcher = hub.watcher()
                stack.callback(watcher.close)
                watcher.lines_until_ready()
                other = hub.client()
                stack.callback(other.close)
                other.sendall(b"0300")
                other_id = joined_from(watcher, "127.0.0.1:")
                watcher.until(lambda line: line == "send %s 0300" % other_id)
                done = subprocess.run([REMOTE, "--port", "56100", "--connect-timeout", "20"]
                                      + remote_watch + ["select 5 z"],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (0, "499\n"), done.stderr)
                with plasticarium.connect(port=56100, timeout=20,
                                          watch_port=watch_port if remote_watch else None) \
                        as joined:
                    self.assertTrue(joined.follows_session)
                    self.assertEqual(joined.state.mode_name, "surface")


if __name__ == "__main__":
    unittest.main()
