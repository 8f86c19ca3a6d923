"""The presets of examples/presets/: each is a plasticarium-remote script
named MODE-NAME.txt that opens with its title, and played through the real
plasticarium-remote into the real viewer it gives the same picture whatever
was played before it: in one run of the remote after the others, and
through plasticarium-hub as a client of its own, into a viewer that the
other presets, played the same way, left as they left it.

A picture is taken once the screen shows the end of the script: in the
modes that answer queries the script played ends with two that leave the
picture as it is (a frame of the state before them is on the screen once
both have come back); the twist mode answers none, so there the kernel's
count shows when the viewer has read every byte (through the hub: all
that the hub forwarded, once its watch tells that the remote left), and
the picture is taken once the screen stops changing.
"""

import itertools
import os
import re
import socket
import subprocess
import unittest

import harness

SOURCE = os.environ.get("PLASTICARIUM_SOURCE",
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
PRESET_DIR = os.path.join(SOURCE, "examples", "presets")
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
HUB = os.environ.get("PLASTICARIUM_HUB", "")
MODES = ("taper", "twist", "bend", "surface", "ffd")
# A picture "changes" when at least CHANGED pixels differ by more than 24 in
# some channel.
CHANGED = 1000

# What comes between two plays of a preset, beside all the other presets:
# both nets and the parameters moved, the camera turned, and each toggle
# the other way from a fresh viewer's, which the first play starts from.
DISORDER = """\
mode ffd
select 21 y
value 820
mode surface
select 6 y
value 300
mode bend
value 300
query
value 700
solid on
object cube
controls off
elevation 77
azimuth 200
"""


def presets():
    """(file name, mode, text) of every preset, by name."""
    found = []
    for name in sorted(os.listdir(PRESET_DIR)):
        if name.endswith(".txt"):
            with open(os.path.join(PRESET_DIR, name), encoding="utf-8") as source:
                found.append((name, name.split("-", 1)[0], source.read()))
    return found


def commands(text):
    """The script's commands, comments and blank lines left out."""
    lines = (line.split("#", 1)[0].strip() for line in text.splitlines())
    return [line for line in lines if line]


def settling_tail(mode, text):
    """Two queries that leave the picture of the script's end as it is, or
    "" in the twist mode, which answers none."""
    if mode in ("taper", "bend"):
        return "query\nquery\n"          # amount -> centre -> amount, or back
    if mode in ("surface", "ffd"):
        selects = [line for line in commands(text) if line.startswith("select ")]
        last = selects[-1] if selects else "select 0 x"
        return "%s\n%s\n" % (last, last)  # the selection stays
    return ""


def viewer_unread():
    """The bytes that have come in on the viewer's accepted control link and
    that it has not read yet (a closed link's end counts one until read),
    or None while it holds no link."""
    with open("/proc/net/tcp") as table:
        next(table)
        for line in table:
            fields = line.split()
            local_port = int(fields[1].split(":")[1], 16)
            if local_port == harness.PORT and fields[3] != "0A":   # not the listener
                return int(fields[4].split(":")[1], 16)
    return None


OPPOSITE = {"on": "off", "off": "on", "torus": "cube", "cube": "torus"}
FRESH_TOGGLES = {"solid": "off", "object": "torus", "controls": "on"}


def toggles_after(toggles, text):
    """The toggles after the script, from those before it."""
    toggles = dict(toggles)
    for line in commands(text):
        words = line.split()
        if words[0] == "mode":
            toggles["controls"] = "on"
        elif words[0] in toggles and len(words) == 2:
            toggles[words[0]] = words[1]
    return toggles


def contrary(toggles):
    """A script that sets every toggle the other way."""
    return "".join("%s %s\n" % (name, OPPOSITE[value]) for name, value in toggles.items())


def settled_picture(session, tail):
    """The picture of the end of a script that was played with `tail`."""
    if tail:
        return session.screenshot()
    harness.wait_until(lambda: viewer_unread() == 0, 60, "the viewer did not read it all")
    return harness.steady(session.screenshot, 30, "the picture did not settle")


def picture_after(testcase, script, mode, text):
    """The viewer's picture once `script` has been played into a fresh
    viewer through plasticarium-remote, from standard input."""
    tail = settling_tail(mode, text)
    with harness.Session() as session:
        session.wait_for_text(harness.WAITING)
        done = subprocess.run([REMOTE, "--connect-timeout", "20", "--reply-timeout", "20",
                               "-f", "-"], input=script + tail, capture_output=True,
                              text=True, timeout=300)
        testcase.assertEqual(done.returncode, 0, done.stderr)
        return settled_picture(session, tail)


class PresetFiles(unittest.TestCase):
    def test_each_preset_is_named_titled_and_sets_its_whole_state(self):
        found = presets()
        self.assertGreaterEqual(len({mode for _, mode, _ in found}), len(MODES))
        for name, mode, text in found:
            with self.subTest(name):
                self.assertRegex(name, r"^(%s)-[a-z0-9]+(-[a-z0-9]+)*\.txt$" % "|".join(MODES))
                head = text.splitlines()
                self.assertRegex(head[0], r"^# [A-Z]\S*( \S+)*$")       # the title
                self.assertRegex(head[1], r"^# \S")                      # what it shows
                lines = commands(text)
                self.assertEqual(lines[0], "mode " + mode)
                words = [line.split()[0] for line in lines]
                # Toggles only as absolute commands, each once after the mode.
                needed = {"solid": r"solid (on|off)", "controls": r"controls (on|off)",
                          "elevation": r"elevation \d+", "azimuth": r"azimuth \d+"}
                if mode != "surface":       # the patch is drawn without a model
                    needed["object"] = r"object (torus|cube)"
                for word, form in needed.items():
                    with self.subTest(word):
                        self.assertEqual(words.count(word), 1)
                        self.assertRegex(lines[words.index(word)], "^%s$" % form)
                self.assertEqual(words.count("mode"), 1)
                self.assertLessEqual(set(words), {"mode", "solid", "object", "controls",
                                                  "elevation", "azimuth", "value", "query",
                                                  "select"})

    @unittest.skipUnless(REMOTE, "plasticarium-remote is not built")
    def test_the_remote_checks_each_preset_cleanly(self):
        # A port with nobody behind it: a script that checks is let through
        # to the connect, which fails (exit 1); a bad one stops before (2).
        # No hub's watch is asked: the port after it may be anyone's.
        with socket.socket() as placeholder:
            placeholder.bind(("127.0.0.1", 0))
            port = placeholder.getsockname()[1]
            for name, _, _ in presets():
                with self.subTest(name):
                    done = subprocess.run([REMOTE, "--port", str(port), "--watch", "none",
                                           "--connect-timeout", "0",
                                           "-f", os.path.join(PRESET_DIR, name)],
                                          capture_output=True, text=True, timeout=60)
                    self.assertEqual(done.returncode, 1, done.stderr)
                    self.assertIn("could not connect", done.stderr)
                    self.assertNotRegex(done.stderr, re.compile(r"^line \d+", re.M))


@unittest.skipUnless(REMOTE, "plasticarium-remote is not built")
class PresetPictures(unittest.TestCase):
    def test_each_preset_gives_its_picture_whatever_came_before(self):
        found = presets()
        pictures = {}
        for name, mode, text in found:
            with self.subTest(name):
                first = picture_after(self, text, mode, text)
                self.assertGreater(first.lit(), 2000, "next to nothing drawn")
                others = "".join(other for other_name, _, other in found if other_name != name)
                second = picture_after(self, others + DISORDER + text, mode, text)
                self.assertTrue(first == second, "%d pixels differ between the plays"
                                % first.difference(second, threshold=0))
                pictures[name] = first
        # Each its own picture: a preset that set nothing would pass above.
        for (a, one), (b, other) in itertools.combinations(pictures.items(), 2):
            with self.subTest(pair=(a, b)):
                self.assertGreaterEqual(one.difference(other), CHANGED)


@unittest.skipUnless(HUB and REMOTE, "plasticarium-hub or plasticarium-remote is not built")
class PresetsThroughTheHub(unittest.TestCase):
    def play(self, hub, watcher, script, mode="", text=""):
        """Plays the script through the hub as a remote of its own; returns
        the picture once the screen shows its end (None when no mode is
        given)."""
        tail = settling_tail(mode, text) if mode else ""
        done = subprocess.run([REMOTE, "--port", str(hub.listen), "--connect-timeout", "20",
                               "--reply-timeout", "20", "-f", "-"], input=script + tail,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        client = watcher.until(lambda line: line.startswith("join "))[-1].split()[1]
        # The hub has forwarded all the remote sent once it tells its leave.
        watcher.until(lambda line: line.split()[:2] == ["leave", client])
        return settled_picture(self.session, tail) if mode else None

    def test_each_preset_played_twice_into_one_viewer_gives_one_picture(self):
        found = presets()
        with harness.Session() as self.session:
            self.session.wait_for_text(harness.WAITING)
            hub = harness.Hub()
            self.addCleanup(hub.close)
            watcher = hub.watcher()
            self.addCleanup(watcher.close)
            watcher.lines_until_ready()
            # In order, then the other way after the disorder, each the
            # second time after every toggle was set the other way from
            # how the first found it.
            first, before, toggles = {}, {}, FRESH_TOGGLES
            for name, mode, text in found:
                before[name] = toggles
                first[name] = self.play(hub, watcher, text, mode, text)
                toggles = toggles_after(toggles, text)
            self.play(hub, watcher, DISORDER)
            for name, mode, text in reversed(found):
                with self.subTest(name):
                    self.play(hub, watcher, contrary(before[name]))
                    second = self.play(hub, watcher, text, mode, text)
                    self.assertTrue(first[name] == second, "%d pixels differ between the plays"
                                    % first[name].difference(second, threshold=0))


if __name__ == "__main__":
    unittest.main()
