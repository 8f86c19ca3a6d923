"""The viewer against any bytes and any fault, end to end.

- A flood of random bytes (every value but 'Q') in random chunk sizes, with
  mode changes mixed in so that both nets meet wild selections: the viewer
  stays alive, every reply is three ASCII digits and no message gets more
  than one, a clean exchange works afterwards, and the resident size stays
  flat over 100,000 messages.
- The client disappears: an abortive close with thousands of queries still
  unanswered, a half-close, a second client that is never read.
- Shader files that cannot be read, that are not files, that have CRLF line
  ends, that do not compile or do not link.
- Start-up without a display, and with the port held on one address.

Every receive of the viewer takes whatever is waiting, up to four bytes. To
know exactly which receives the viewer made, the flood waits after every
send until the viewer's end of the connection has taken every byte (its
TCP counters, read through sock_diag): a send of n bytes is then exactly
ceil(n / 4) receives, the last one n mod 4 bytes long when that is not 0.
The viewer draws one frame per receive while its window is mapped; most of
the flood runs with the window unmapped, where the same poll runs without
the frame, and a share of it runs drawn, so the renderer sees the wild
state too.

PLASTICARIUM_FLOOD_MESSAGES and PLASTICARIUM_FLOOD_SEED change the size and
the seed of the flood (the figures of a run are printed).
"""

import math
import os
import pwd
import random
import socket
import struct
import subprocess
import time
import unittest

import harness

SHADERS = harness.SHADER_NAMES

FLOOD_MESSAGES = int(os.environ.get("PLASTICARIUM_FLOOD_MESSAGES", "100000"))
FLOOD_SEED = int(os.environ.get("PLASTICARIUM_FLOOD_SEED", "5"))
SEGMENT = 500                 # messages between two clean sync points
DRAWN_SEGMENTS_AT_START = 2   # the first thousand messages are all drawn
DRAWN_EVERY = 20              # and one segment in twenty after them
EARLY_MESSAGES = 1000         # the resident size is first taken here
# How far the resident size may move by the end of the flood: Mesa's own
# memory for drawing moves by some megabytes from frame to frame, the
# message path alone (the window unmapped) by nothing at all.
RESIDENT_MARGIN_KB = 8192
MESSAGE_PATH_MARGIN_KB = 256

NOT_Q = bytes(b for b in range(256) if b != ord("Q"))
DIGITS = b"0123456789"


def resident_kb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS for %d" % pid)


def sanitized(pid):
    with open("/proc/%d/maps" % pid) as maps:
        return "libasan" in maps.read()


def cpu_ticks(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


# The flood -----------------------------------------------------------------

def random_message(rng):
    """Four bytes, none of them 'Q', mostly of the kinds that index the nets."""
    roll = rng.random()
    if roll < 0.35:
        kind = ord("S")
    elif roll < 0.65:
        kind = ord("6")
    elif roll < 0.75:
        kind = rng.choice(b"0 ")
    elif roll < 0.85:
        kind = rng.choice(b"12345")
    else:
        kind = rng.choice(NOT_Q)
    digits = [rng.choice(DIGITS) if rng.random() < 0.5 else rng.choice(NOT_Q)
              for _ in range(3)]
    if kind in b"0 " and rng.random() < 0.6:
        digits[0] = rng.choice(b"01234")   # often a real mode, so the nets are reached
    return bytes([kind] + digits)


def random_send(rng):
    """A run of messages for one send; its last one is often cut short."""
    data = b"".join(random_message(rng) for _ in range(rng.randint(1, 24)))
    if rng.random() < 0.5:
        data = data[:len(data) - rng.randint(0, 3)]
    return data


class Flood:
    """Sends and counts; after every send waits until the viewer took it all."""

    def __init__(self, session):
        self.session = session
        self.end = harness.ViewerEnd(session.client)
        self.sent = 0          # bytes sent
        self.received = 0      # reply bytes received
        self.messages = 0      # receives the viewer made
        self.queries = 0       # of them, those that began with 'S'
        self.sizes = [0] * 5   # receives by their length
        self.pending = bytearray()
        self.replies = 0

    def send(self, data):
        self.session.send(data)
        self.sent += len(data)
        for at in range(0, len(data), 4):
            self.messages += 1
            self.queries += data[at] == ord("S")
            self.sizes[len(data[at:at + 4])] += 1
        self.wait_taken()
        self.collect()

    def wait_taken(self, timeout=120):
        try:
            self.end.wait_read(self.sent, timeout, self.session.alive)
        except AssertionError as error:
            raise AssertionError("%s; console: %r" % (error, self.session.text()))

    def collect(self, until=None, timeout=30):
        """Takes what has come back; with `until`, waits for that many bytes
        in all."""
        client = self.session.client
        deadline = time.monotonic() + timeout
        while until is None or self.received < until:
            if until is None:
                client.setblocking(False)
            else:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("a reply did not come: %d of %d bytes"
                                         % (self.received, until))
                client.settimeout(left)
            try:
                chunk = client.recv(65536)
            except (BlockingIOError, socket.timeout):
                chunk = None
            finally:
                client.settimeout(None)
            if chunk == b"":
                raise AssertionError("the viewer closed the connection")
            if chunk is None:
                if until is None:
                    return
                continue
            self.pending += chunk
            self.received += len(chunk)

    def sync(self, test):
        """A clean point: checks every reply so far, then a known exchange."""
        self.send(b"0000")
        # The viewer has read the mode change, so everything it sent before
        # is on its way; its own counter says how much.
        self.collect(until=self.end.counts()[2])
        test.assertEqual(len(self.pending) % 3, 0, "a reply that is not three bytes")
        test.assertTrue(all(byte in DIGITS for byte in self.pending),
                        "a reply byte that is not a digit: %r" % bytes(self.pending[:60]))
        self.replies += len(self.pending) // 3
        test.assertLessEqual(self.replies, self.queries, "more replies than queries")
        self.pending.clear()
        expected = self.received + 3
        self.send(b"S000")
        self.collect(until=expected)
        test.assertEqual(bytes(self.pending), b"499", "the sync query's reply")
        self.replies += 1
        self.pending.clear()
        test.assertTrue(self.session.alive(), self.session.text())


class FloodTest(unittest.TestCase):
    def test_random_bytes_in_random_chunks_then_a_clean_exchange(self):
        with harness.Session() as s:
            s.connect()
            window = s.window_ids()[0]
            flood = Flood(s)
            rng = random.Random(FLOOD_SEED)
            started = time.monotonic()
            drawn = 0
            early_kb = None
            mapped = True
            # Resident growth while only the message path ran: from the end
            # of the first undrawn segment of a stretch (the last frames are
            # settled by then) to the end of the stretch.
            undrawn_from = None
            undrawn_growth = 0
            undrawn_judged = 0
            segments = math.ceil(FLOOD_MESSAGES / SEGMENT)
            for segment in range(segments):
                draw = segment < DRAWN_SEGMENTS_AT_START or segment % DRAWN_EVERY == 0
                if draw and not mapped:
                    if undrawn_from is not None:
                        undrawn_growth += resident_kb(s.process.pid) - undrawn_from
                        undrawn_from = None
                if draw != mapped:
                    s.display.run(["xdotool", "windowmap" if draw else "windowunmap",
                                   "--sync", window], check=True)
                    mapped = draw
                first = flood.messages
                if segment == 0:
                    # Every mode on both models, solid and wire, drawn early,
                    # so the early size already holds what drawing them needs.
                    for mode in b"01234":
                        for toggle in (b"", b"1000", b"2000", b"1000"):
                            flood.send(bytes([ord("0"), mode]) + b"00" + toggle)
                while flood.messages - first < SEGMENT:
                    flood.send(random_send(rng))
                flood.sync(self)
                if draw:
                    drawn += flood.messages - first
                elif undrawn_from is None:
                    undrawn_from = resident_kb(s.process.pid)
                else:
                    undrawn_judged += flood.messages - first
                if early_kb is None and flood.messages >= EARLY_MESSAGES:
                    early_kb = resident_kb(s.process.pid)
            late_kb = resident_kb(s.process.pid)
            if undrawn_from is not None:
                undrawn_growth += late_kb - undrawn_from
            took = time.monotonic() - started

            if not mapped:
                s.display.run(["xdotool", "windowmap", "--sync", window], check=True)
            # A clean exchange after it all: taper mode, whatever the flags.
            flood.send(b"0000")
            s.send(b"S000")
            self.assertEqual(s.reply(), b"499")
            s.frame_on_screen()
            self.assertGreater(s.screenshot().lit(), 500, "the model is not drawn")
            print("\nflood: %d messages (%d drawn) in %.0f s, %d bytes, receives of 1 to 4 "
                  "bytes: %s, %d queries, %d replies; resident %d kB after %d messages, "
                  "%d kB at the end, %+d kB over %d undrawn messages"
                  % (flood.messages, drawn, took, flood.sent, flood.sizes[1:], flood.queries,
                     flood.replies, early_kb, EARLY_MESSAGES, late_kb, undrawn_growth,
                     undrawn_judged))
            self.assertGreaterEqual(flood.messages, FLOOD_MESSAGES)
            flood.end.close()
            if sanitized(s.process.pid):
                # AddressSanitizer's quarantine keeps freed blocks by design;
                # LeakSanitizer judges the unit and fuzz targets instead.
                print("resident size not judged under AddressSanitizer")
            elif FLOOD_MESSAGES >= 10 * EARLY_MESSAGES:
                self.assertLessEqual(undrawn_growth, MESSAGE_PATH_MARGIN_KB,
                                     "the message path grew the resident size")
                self.assertLessEqual(late_kb - early_kb, RESIDENT_MARGIN_KB,
                                     "resident size grew from %d kB to %d kB"
                                     % (early_kb, late_kb))
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)


# The client disappears -----------------------------------------------------

class ClientGoneTest(unittest.TestCase):
    def test_abortive_close_with_thousands_of_queries_unanswered(self):
        with harness.Session() as s:
            s.connect()
            end = harness.ViewerEnd(s.client)
            # Taper mode: every one of these queries is answered.
            s.send(b"0000" + b"S000" * 5000)
            harness.wait_until(lambda: end.counts()[2] >= 300, 30,
                               "the viewer did not answer")
            arrived, unread, _ = end.counts()
            self.assertGreater(unread, 4000, "the queries were worked off too soon")
            end.close()
            # A reset, not a FIN: the viewer's next sends go to a dead peer.
            s.client.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.client.close()
            s.client = None
            s.wait_passes(redraws=4)
            self.assertTrue(s.alive(), "the viewer ended (%s): %r"
                            % (s.process.returncode, s.text()))
            self.assertEqual(len(s.window_ids()), 1)
            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)

    def test_half_close_runs_on_and_a_second_client_is_never_read(self):
        with harness.Session() as s:
            s.connect()
            s.send(b"0000S000")
            self.assertEqual(s.reply(), b"499")
            s.client.shutdown(socket.SHUT_WR)

            # Each pass now receives nothing; the loop still runs and draws.
            ticks = cpu_ticks(s.process.pid)
            self.assertGreater(s.screenshot().lit(), 500, "the model is not drawn")
            s.wait_passes()
            self.assertTrue(s.alive(), s.text())
            self.assertGreater(cpu_ticks(s.process.pid), ticks, "the loop stopped")

            # A second client is let in by the kernel but never read.
            second = harness.connect_client()
            try:
                second.sendall(b"Q000S000")
                unaccepted = harness.ViewerEnd(second)
                self.addCleanup(unaccepted.close)
                harness.wait_until(lambda: unaccepted.counts()[0] == 8, 20,
                                   "the second client's bytes never arrived")
                s.wait_passes()
                self.assertTrue(s.alive(), s.text())
                self.assertEqual(unaccepted.counts()[:2], (8, 8))
                second.setblocking(False)
                with self.assertRaises(BlockingIOError):
                    second.recv(16)
            finally:
                second.close()

            s.press_key("Escape")
            self.assertEqual(s.wait_exit(), 0)
            # The viewer's shutdown ends the stream of the half-closed client.
            self.assertTrue(harness.end_of_stream(s.client, skip_unread=True))


# Shader files --------------------------------------------------------------

def can_read(path, argv_prefix=()):
    done = subprocess.run(list(argv_prefix) + ["cat", path], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)
    return done.returncode == 0


def unprivileged_prefix():
    """A command prefix that runs a program as the user nobody, for whom the
    permissions of a file hold (root reads through mode 000)."""
    nobody = pwd.getpwnam("nobody")
    return ["setpriv", "--reuid=%d" % nobody.pw_uid, "--regid=%d" % nobody.pw_gid,
            "--clear-groups"]


class ShaderFileTest(unittest.TestCase):
    def setUp(self):
        self.shaders = harness.ShaderFolder()
        self.addCleanup(self.shaders.remove)
        self.workdir = self.shaders.path
        self.path = self.shaders.file
        self.read = self.shaders.read
        self.write = self.shaders.write

    def run_failing(self, argv=None):
        """Runs the viewer to its exit; returns what it printed after the
        client connected. It must exit 1 and close the client's stream."""
        with harness.Session(workdir=self.workdir, argv=argv) as s:
            s.connect(wait_window=False)
            self.assertEqual(s.wait_exit(), 1, s.text())
            self.assertTrue(harness.end_of_stream(s.client, skip_unread=True))
            after = s.text_after_connect()
            self.assertIsNotNone(after, s.text())
            return after

    def test_unreadable_file_is_named(self):
        for name in ("barrbend.vert", "fragment.frag"):
            with self.subTest(name):
                self.shaders.reset()
                os.chmod(self.path(name), 0)
                prefix = []
                if can_read(self.path(name)):
                    # Root reads through any permission: run the viewer as
                    # nobody, who may enter the folder and read the others.
                    prefix = unprivileged_prefix()
                    os.chmod(self.workdir, 0o755)
                    readable = [other for other in SHADERS if other != name]
                    if (can_read(self.path(name), prefix)
                            or not all(can_read(self.path(other), prefix) for other in readable)):
                        self.fail("no user here for whom mode 000 makes the file unreadable "
                                  "and the other shaders stay readable")
                after = self.run_failing(argv=prefix + [harness.VIEWER])
                self.assertEqual(after, 'Cannot read shader file "%s".\n' % name)
                os.chmod(self.path(name), 0o644)

    def test_folder_or_named_pipe_in_place_of_a_file_is_named(self):
        # A pipe no one writes to held the viewer's open for ever.
        for name, make, remove in (("ffd.vert", os.mkdir, os.rmdir),
                                   ("fragment.frag", os.mkdir, os.rmdir),
                                   ("barrtwist.vert", os.mkfifo, os.remove)):
            with self.subTest(name=name, kind=make.__name__):
                self.shaders.reset()
                os.remove(self.path(name))
                make(self.path(name))
                try:
                    after = self.run_failing()
                finally:
                    remove(self.path(name))
                self.assertEqual(after, 'Cannot read shader file "%s".\n' % name)

    def test_crlf_line_ends_still_work(self):
        for name in SHADERS:
            self.write(name, self.read(name).replace("\r\n", "\n").replace("\n", "\r\n"))
        self.assertIn("\r\n", self.read("ffd.vert"))
        with harness.Session(workdir=self.workdir) as s:
            s.connect()
            for mode in (b"0000", b"0100", b"0200", b"0400"):
                s.send(mode + b"6700")
            s.send(b"0000S000")
            self.assertEqual(s.reply(), b"499")
            s.frame_on_screen()
            self.assertGreater(s.screenshot().lit(), 500, "the model is not drawn")
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)
            self.assertNotIn("error", s.text_after_connect().lower())

    def test_compile_error_in_each_file(self):
        for name in SHADERS:
            with self.subTest(name):
                self.shaders.reset()
                # An undeclared name in a line of its own at the end.
                self.write(name, self.read(name) + "\nfloat broken = undeclaredName;\n")
                after = self.run_failing()
                self.assertIn("undeclaredName", after)
                self.assertIn("error", after)
                self.assertNotIn("Cannot read", after)

    def add_varying(self, name):
        """Declares the varying `extraShade` in a shader and, for a vertex
        shader, writes it first thing in main."""
        text = self.read(name)
        lines = text.split("\n")
        at = 1 if lines[0].startswith("#version") else 0
        lines.insert(at, "varying vec3 extraShade;")
        text = "\n".join(lines)
        if name.endswith(".vert"):
            head = text.index("void main")
            brace = text.index("{", head) + 1
            text = text[:brace] + "\n    extraShade = vec3(0.0);" + text[brace:]
        else:
            close = text.rindex("}")
            text = text[:close] + "    gl_FragColor.rgb += extraShade;\n" + text[close:]
        self.write(name, text)

    def test_fragment_shader_reading_an_unwritten_varying_does_not_link(self):
        cases = [
            ("no vertex shader writes it", []),
            ("only the bend shader leaves it out", ["ffd.vert", "barrtaper.vert",
                                                    "barrtwist.vert"]),
        ]
        for label, writers in cases:
            with self.subTest(label):
                self.shaders.reset()
                self.add_varying("fragment.frag")
                for name in writers:
                    self.add_varying(name)
                after = self.run_failing()
                self.assertIn("extraShade", after)
                self.assertIn("error", after)

    def test_varying_written_everywhere_links(self):
        # The counterpart of the link failures: the same edit in all five
        # builds, so what fails above is the missing write alone.
        for name in SHADERS:
            self.add_varying(name)
        with harness.Session(workdir=self.workdir) as s:
            s.connect()
            s.send(b"S000")
            self.assertEqual(s.reply(), b"499")
            s.send(b"Q000")
            self.assertEqual(s.wait_exit(), 0)


# Start-up faults -------------------------------------------------------------

def absent_display():
    for number in range(4242, 4300):
        if not (os.path.exists("/tmp/.X11-unix/X%d" % number)
                or os.path.exists("/tmp/.X%d-lock" % number)):
            return ":%d" % number
    raise RuntimeError("no free display number")


class StartupFaultTest(unittest.TestCase):
    def test_no_display(self):
        for label, display in (("a display that does not exist", absent_display()),
                               ("an empty DISPLAY", "")):
            with self.subTest(label):
                with harness.Session(env={"DISPLAY": display}) as s:
                    self.assertNotEqual(s.wait_exit(), 0)
                    text = s.text()
                    self.assertIn("failed to open display", text)
                    # The toolkit fails before the server opens its port.
                    self.assertNotIn("Waiting", text)

    def test_port_held_on_loopback_only(self):
        # The viewer binds every local address; a listener on one of them
        # keeps it out just the same.
        with harness.holding_port("127.0.0.1"), harness.Session() as s:
            self.assertEqual(s.wait_exit(), 1)
            self.assertEqual(s.text(), "Bind failed: 98.\nport 55555 is in use by another program "
                             "(a viewer already running?); end it, or start this one with "
                             "--port N\n")
            self.assertEqual(s.window_ids(), [])


if __name__ == "__main__":
    unittest.main()
