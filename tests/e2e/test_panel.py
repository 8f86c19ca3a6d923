"""plasticarium-panel against the real viewer, driven as a person drives it.

Each test has an Xvfb of its own with the viewer (the harness's Session,
with no client of the test's: the panel is the viewer's client) and the
real panel beside it, clicked, dragged and typed into with xdotool through
the harness's Panel. What the panel shows comes from the file in which it
notes its controls; what the viewer shows, from screenshots.
"""

import os
import re
import shutil
import subprocess
import sys
import time
import unittest

import harness
from plasticarium import codes

PANEL = os.environ.get("PLASTICARIUM_PANEL", "")
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")


def picture_changes(session, before, message, timeout=20, least=500):
    """Waits until the viewer's picture differs from `before` by `least` pixels."""
    return harness.wait_until(
        lambda: (lambda now: now if now.difference(before) >= least else None)(
            session.screenshot()), timeout, message)


def steady_picture(session, timeout=20):
    """The viewer's picture once two screenshots a moment apart agree."""
    return harness.steady(session.screenshot, timeout, "the viewer's picture never settled")


def viewer_bytes_received():
    """The bytes the kernel has taken in on the viewer's end of its client
    connection (port 55555 is this test's alone, in its own namespace)."""
    out = subprocess.run(["ss", "-tinH", "state", "established", "( sport = :55555 )"],
                         capture_output=True, text=True, check=True).stdout
    found = re.findall(r"bytes_received:(\d+)", out)
    return sum(int(count) for count in found)


def pixels_of(picture, predicate):
    """[(x, y)] of the pixels whose colour satisfies `predicate((r, g, b))`."""
    p = picture.pixels
    return [((i // 3) % picture.width, (i // 3) // picture.width) for i in range(0, len(p), 3)
            if predicate((p[i], p[i + 1], p[i + 2]))]


def code_in(text):
    """The code a control's label shows ("... (code 520)")."""
    match = re.search(r"\(code (\d+)\)", text or "")
    return int(match.group(1)) if match else None


class PanelBesideTheViewer(unittest.TestCase):
    """What the classes of the panel beside a viewer share (no cases of its own)."""

    def start(self, window_manager=False, args=(), viewer=True):
        """A display, the viewer on it (unless `viewer` is False) and the panel."""
        self.display = harness.Display(window_manager=window_manager)
        self.addCleanup(self.display.close)
        self.session = None
        if viewer:
            self.session = harness.Session(display=self.display)
            self.addCleanup(self.session.close)
            self.session.wait_for_text(harness.WAITING)
        self.panel = harness.Panel(self.display, args=args)
        self.addCleanup(self.panel.stop)
        self.panel.wait_ready()
        if viewer:
            self.session.wait_for_window()
            self.panel.wait_ready_link()
        return self.panel


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelDrivesTheViewer(PanelBesideTheViewer):
    """Its buttons, sliders and keys, judged by the viewer's picture and replies."""

    def test_mode_buttons_and_toggles_change_the_picture(self):
        panel = self.start()
        # The panel sits right of the viewer's window and does not cover it.
        x, y = panel.origin()
        self.assertGreaterEqual(x, harness.WINDOW_WIDTH)
        start = steady_picture(self.session)
        for control in ("mode-surface", "solid", "mode-ffd", "object", "controls"):
            with self.subTest(control=control):
                before = steady_picture(self.session)
                panel.click(control)
                panel.wait_for(lambda p: p.text_of(control) == "on" or control == "controls",
                               "%s does not show as on" % control)
                picture_changes(self.session, before, "%s changed nothing" % control)
        self.assertEqual(panel.text_of("controls"), "off")
        # Taper again: the start state but for solid and cube, which no mode resets.
        panel.click("mode-taper")
        panel.click("solid")
        panel.click("object")
        panel.wait_idle()
        self.assertLess(steady_picture(self.session).difference(start), 50)

    def test_a_slider_drag_changes_the_picture_and_the_code_shown(self):
        panel = self.start()
        before = steady_picture(self.session)
        self.assertEqual(code_in(panel.text_of("amount")), 0)
        panel.drag("amount", 0.02, 0.75)
        panel.wait_idle()
        code = code_in(panel.text_of("amount"))
        self.assertGreater(code, 600, panel.text_of("amount"))
        self.assertIn("taper amount %.3f" % (code * 0.001001001001001), panel.text_of("amount"))
        picture_changes(self.session, before, "the drag did not taper the torus")
        # The centre slider: the panel switches with a query, whose reply it shows.
        panel.drag("centre", 0.5, 0.1)
        panel.wait_idle()
        self.assertRegex(panel.text_of("reply"), r"the viewer replied \d{3} to query")
        self.assertLess(code_in(panel.text_of("centre")), 200)

    def test_selecting_a_patch_point_shows_the_viewers_reply(self):
        panel = self.start()
        panel.click("mode-surface")
        panel.click("point-5")
        panel.click("coord-z")
        panel.wait_idle()
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 5 z")
        before = steady_picture(self.session)
        panel.drag("displacement", 0.5, 0.9)
        panel.wait_idle()
        code = code_in(panel.text_of("displacement"))
        self.assertGreater(code, 700)
        picture_changes(self.session, before, "moving point 5 did not bulge the patch")
        panel.click("point-6")
        panel.wait_idle()
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 6 z")
        self.assertEqual(code_in(panel.text_of("displacement")), 499)
        panel.click("point-5")
        panel.wait_idle()
        # Replies truncate: a code set reads back as itself or one below.
        self.assertIn(panel.text_of("reply"), ["the viewer replied %03d to select 5 z" % c
                                               for c in (code, code - 1)])
        self.assertEqual(code_in(panel.text_of("displacement")), code)

    def test_a_point_button_selects_the_point_at_its_place_on_the_patch(self):
        panel = self.start()
        panel.click("mode-surface")
        panel.wait_idle()
        # The buttons by where they lie, whatever they are called.
        buttons = {panel.places(name)[0][:2]: name
                   for name in ("point-%d" % point for point in range(16))}
        top, left = min(y for x, y in buttons), min(x for x, y in buttons)
        bottom, right = max(y for x, y in buttons), max(x for x, y in buttons)
        # The corners off the diagonal: a grid laid out transposed swaps them.
        for corner, (x, y) in (("top right", (right, top)), ("bottom left", (left, bottom))):
            with self.subTest(corner=corner):
                name = buttons[(x, y)]
                panel.click(name)
                panel.wait_idle()
                picture = steady_picture(self.session)
                marked = pixels_of(picture, lambda c: c[2] > 200 and max(c[0], c[1]) < 60)
                net = pixels_of(picture, lambda c: min(c[0], c[1]) > 200 and c[2] < 60)
                self.assertTrue(marked, "no point is marked in the viewer")
                mark_x = sum(p[0] for p in marked) / len(marked)
                mark_y = sum(p[1] for p in marked) / len(marked)
                middle_x = (min(p[0] for p in net) + max(p[0] for p in net)) / 2
                middle_y = (min(p[1] for p in net) + max(p[1] for p in net)) / 2
                self.assertEqual((mark_x > middle_x, mark_y < middle_y),
                                 (corner == "top right", corner == "top right"),
                                 "%s (%s) marks the point at (%d, %d) of a net about (%d, %d)"
                                 % (corner, name, mark_x, mark_y, middle_x, middle_y))

    def test_every_parameter_of_every_mode_by_mouse(self):
        panel = self.start()
        # (mode button, [(slider, where to drag it from, to)])
        reach = [
            ("mode-twist", [("amount", 0.02, 0.6), ("azimuth", 0.02, 0.2)]),
            ("mode-bend", [("amount", 0.02, 0.7), ("centre", 0.5, 0.8)]),
            ("mode-taper", [("centre", 0.5, 0.2), ("amount", 0.02, 0.5)]),
        ]
        for mode, sliders in reach:
            panel.click(mode)
            for slider, start, end in sliders:
                with self.subTest(mode=mode, slider=slider):
                    before = code_in(panel.text_of(slider))
                    panel.drag(slider, start, end)
                    panel.wait_idle()
                    self.assertNotEqual(code_in(panel.text_of(slider)), before,
                                        panel.text_of(slider))
        # The lattice's last layer, its far corner, by tab and button.
        panel.click("mode-ffd")
        panel.click("layer-3")
        panel.click("point-63")
        panel.click("coord-x")
        panel.wait_idle()
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 63 x")
        panel.drag("displacement", 0.5, 0.9)
        panel.wait_idle()
        self.assertGreater(code_in(panel.text_of("displacement")), 700)

    def test_every_action_has_a_key(self):
        panel = self.start(window_manager=True)
        before = steady_picture(self.session)
        panel.key("5", "bracketright", "bracketright", "y")   # ffd, point 2, y
        panel.wait_idle()
        self.assertEqual(panel.text_of("reply"), "the viewer replied 499 to select 2 y")
        panel.key("Page_Up", "Page_Up", "Page_Up", "Right")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("displacement")), 530)
        panel.key("e", "Page_Up", "w", "c")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("elevation")), 10)
        self.assertEqual(panel.text_of("solid"), "on")
        self.assertEqual(panel.text_of("controls"), "off")
        picture_changes(self.session, before, "the keys changed nothing")
        # Quit asks once: n keeps the viewer, y ends it.
        panel.key("q", "n")
        self.assertIsNotNone(panel.text_of("quit"))
        self.assertTrue(self.session.alive())
        panel.key("q")
        panel.wait_for(lambda p: p.text_of("quit-yes") is not None, "quit did not ask")
        panel.key("y")
        self.assertEqual(self.session.wait_exit(), 0)
        panel.wait_for(lambda p: p.phase() == "lost", "the panel did not see the viewer end")
        self.assertTrue(panel.alive())

    def test_undo_after_a_mode_change_brings_the_picture_back(self):
        panel = self.start()
        panel.key("4")
        panel.click("point-5")
        panel.click("coord-y")
        panel.drag("displacement", 0.5, 0.8)
        panel.drag("elevation", 0.0, 0.05)
        panel.click("solid")
        panel.wait_idle()
        made = steady_picture(self.session)
        panel.key("2")
        panel.wait_idle()
        twisted = picture_changes(self.session, made, "the mode change changed nothing")
        panel.key("ctrl+z")
        panel.wait_idle()
        self.assertEqual(panel.text_of("mode-surface"), "on")
        back = steady_picture(self.session)
        self.assertLess(back.difference(made), 50, "undo did not bring the picture back")
        self.assertTrue(panel.text_of("displacement").startswith("point 5 y"))
        panel.key("ctrl+y")
        panel.wait_idle()
        self.assertEqual(panel.text_of("mode-twist"), "on")
        self.assertLess(steady_picture(self.session).difference(twisted), 50,
                        "redo did not bring the twist back")
        # The button does what the key does.
        panel.click("undo")
        panel.wait_idle()
        self.assertLess(steady_picture(self.session).difference(made), 50)

    def test_keep_camera_holds_the_elevation_across_a_mode_change(self):
        panel = self.start()
        self.assertEqual(panel.text_of("keep-camera"), "on")
        panel.key("2", "e", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("elevation")), 50)
        panel.key("3")
        panel.wait_idle()
        self.assertEqual(panel.text_of("mode-bend"), "on")
        self.assertEqual(code_in(panel.text_of("elevation")), 50)
        kept = steady_picture(self.session)
        # Without it the viewer's own reset shows: the camera at 0.
        panel.click("keep-camera")
        self.assertEqual(panel.text_of("keep-camera"), "off")
        panel.key("3")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("elevation")), 0)
        flat = picture_changes(self.session, kept, "the camera was kept without keep-camera")
        # Reset view, then the kept camera again: the same picture as kept.
        panel.key("k", "e", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "Page_Up", "3")
        panel.wait_idle()
        self.assertLess(steady_picture(self.session).difference(kept), 50)
        panel.click("reset-view")
        panel.wait_idle()
        self.assertLess(steady_picture(self.session).difference(flat), 50)

    def test_reset_net_and_backspace_put_what_they_name_at_rest(self):
        panel = self.start()
        panel.key("4")
        panel.wait_idle()
        rest = steady_picture(self.session)
        panel.click("point-5")
        panel.click("coord-z")
        panel.drag("displacement", 0.5, 0.9)
        panel.click("point-10")
        panel.drag("displacement", 0.5, 0.1)
        panel.wait_idle()
        picture_changes(self.session, rest, "moving two points changed nothing")
        panel.key("n")
        panel.wait_idle()
        self.assertLess(steady_picture(self.session).difference(rest), 50,
                        "Reset net left a point moved")
        # Backspace puts the slider in focus at rest, and only that one.
        panel.key("e", "Page_Up", "Page_Up", "Page_Up")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("elevation")), 30)
        picture_changes(self.session, rest, "the elevation changed nothing")
        panel.key("BackSpace")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("elevation")), 0)
        self.assertLess(steady_picture(self.session).difference(rest), 50,
                        "Backspace did not put the elevation at rest")

    def test_the_rest_values_read_as_the_viewers_true_values(self):
        panel = self.start()
        top = panel.places("mode-taper")[0][1]
        self.assertEqual(panel.text_of("centre"), "taper centre 0.000 (rest, code 499)")
        # The first query reports the centre: the viewer's 499 for 0.
        panel.key("a")
        panel.wait_idle()
        self.assertIn("replied 499", panel.text_of("reply"))
        self.assertIn("centre at rest", panel.text_of("reply"))
        self.assertEqual(panel.text_of("centre"), "taper centre 0.000 (rest, code 499)")
        # The reply line had its room from the start.
        self.assertEqual(panel.places("mode-taper")[0][1], top)
        panel.key("Right")
        panel.wait_idle()
        self.assertEqual(panel.text_of("centre"), "taper centre 0.002 (code 500)")
        panel.key("Left")
        panel.wait_idle()
        self.assertEqual(panel.text_of("centre"), "taper centre -0.002 (code 499)")
        # Back to rest exactly: right-click, and the viewer's reply agrees.
        panel.click("centre", 0.5)
        panel.click("centre", button=3)
        panel.wait_idle()
        self.assertEqual(panel.text_of("centre"), "taper centre 0.000 (rest, code 499)")
        # A value whose reply truncates: the slider and the reply line agree.
        panel.key("4", "v")
        # (Point 0 x rests at -3: code 500 sets -2.99, which reads back as 499.)
        panel.key("Right")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("displacement")), 500)
        panel.click("point-0")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("displacement")), 500)
        self.assertIn("replied 499", panel.text_of("reply"))
        self.assertIn("keeps code 500, which reads back as 499", panel.text_of("reply"))

    def test_a_preset_played_twice_gives_the_same_picture(self):
        panel = self.start()
        def play(title):
            panel.click("presets")
            panel.wait_for(lambda p: title in p.texts("preset"), "no preset %r in the menu" % title)
            place = [at for at in panel.places("preset") if at[4] == title][0]
            left, top = panel.origin()
            panel.click_at(left + place[0] + 10, top + place[1] + 5)
            panel.wait_for(lambda p: p.state().get("playing") == 0 and not p.places("preset"),
                           "the preset did not play")
            panel.wait_idle()
            return steady_picture(self.session)
        self.assertGreaterEqual(len(panel.texts("preset")) or int(panel.text_of("presets")), 10)
        first = play("Classic bend")
        self.assertEqual(panel.text_of("mode-bend"), "on")
        # Anything in between: another mode and the camera; the toggles stay
        # as the preset left them, unlike a fresh viewer's, so a preset that
        # flipped them instead of setting them would give another picture.
        panel.key("4", "e", "Page_Up", "Page_Up")
        panel.wait_idle()
        picture_changes(self.session, first, "the changes in between showed nothing")
        second = play("Classic bend")
        self.assertLess(second.difference(first), 50, "the preset gave another picture")
        # Undo goes back to before it.
        panel.key("ctrl+z")
        panel.wait_idle()
        self.assertEqual(panel.text_of("mode-surface"), "on")

    def test_an_untouched_panel_costs_no_cpu(self):
        panel = self.start()
        panel.click("mode-surface")
        panel.wait_idle()
        # Its frames after the click drawn, it waits in poll for what comes next.
        harness.wait_until(lambda: harness.blocked_in_poll(panel.program.pid), 30,
                           "the panel never came to wait in poll")
        used = panel.cpu_seconds()
        viewer_used = self.session.program.cpu_seconds()
        time.sleep(5)
        idle = panel.cpu_seconds() - used
        viewer = self.session.program.cpu_seconds() - viewer_used
        print("CPU in 5 s untouched: panel %.3f s, the viewer beside it %.3f s" % (idle, viewer))
        # A loop that drew or polled without waiting would use the whole 5 s.
        self.assertLess(idle, 0.1)


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelScripts(PanelBesideTheViewer):
    """Recording, saving and playing scripts, and saving pictures."""

    @unittest.skipUnless(REMOTE, "plasticarium-remote is not built")
    def test_a_recorded_script_replays_the_same_picture_with_the_remote(self):
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch)
        script = os.path.join(scratch, "session.txt")
        panel = self.start(args=["--script", script])
        panel.click("mode-surface")
        panel.click("point-10")
        panel.click("coord-y")
        panel.drag("displacement", 0.5, 0.85)
        panel.click("point-1")
        panel.drag("displacement", 0.5, 0.2)
        panel.drag("elevation", 0.0, 0.04)
        panel.click("solid")
        panel.wait_idle()
        made = steady_picture(self.session)
        panel.click("save")
        panel.wait_for(lambda p: os.path.exists(script), "Save script wrote nothing")
        with open(script) as recorded:
            text = recorded.read()
        self.assertIn("mode surface\n", text)
        self.assertIn("wait ", text)
        self.assertNotIn("query", text)
        # The port is free again once this viewer is gone.
        panel.stop()
        self.session.close()

        with harness.Session() as fresh:
            fresh.wait_for_text(harness.WAITING)
            done = subprocess.run([REMOTE, "--connect-timeout", "20", "-f", script],
                                  capture_output=True, text=True, timeout=300)
            self.assertEqual(done.returncode, 0, done.stderr)
            replayed = steady_picture(fresh)
            self.assertLess(replayed.difference(made), 50,
                            "the replayed picture differs from the panel's:\n" + text)

    def test_a_recording_played_twice_gives_the_same_picture(self):
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch)
        script = os.path.join(scratch, "twice.txt")
        panel = self.start(args=["--script", script])
        panel.click("mode-surface")
        panel.click("point-5")
        panel.click("coord-y")
        panel.drag("displacement", 0.5, 0.8)
        panel.click("solid")
        panel.wait_idle()
        # Recorded from a solid patch with a raised point: the wire, the
        # overlay off and another point lowered.
        panel.click("new-recording")
        panel.click("solid")
        panel.click("point-10")
        panel.drag("displacement", 0.5, 0.2)
        panel.click("controls")
        panel.wait_idle()
        made = steady_picture(self.session)
        panel.click("save")
        panel.wait_for(lambda p: os.path.exists(script), "Save script wrote nothing")
        for run in ("first", "second"):
            received = viewer_bytes_received()
            panel.click("play")
            harness.wait_until(lambda: viewer_bytes_received() > received, 20,
                               "the %s play sent nothing" % run)
            panel.wait_idle()
            played = steady_picture(self.session)
            with open(script) as recorded:
                self.assertLess(played.difference(made), 50,
                                "the %s play differs from what was made:\n%s"
                                % (run, recorded.read()))

    def test_a_script_with_a_bad_line_is_refused_with_nothing_sent(self):
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch)
        script = os.path.join(scratch, "bad.txt")
        with open(script, "w") as out:
            out.write("mode surface\nselect 5 z\nvalue 700\nmode twist\nquery\n")
        panel = self.start(args=["--script", script])
        panel.wait_idle()
        received = viewer_bytes_received()
        self.assertEqual(received, 12)   # the start state and the two queries
        before = steady_picture(self.session)
        panel.click("play")
        panel.wait_for(lambda p: p.texts("problem"), "the bad script was not shown")
        self.assertEqual(panel.texts("problem"),
                         ["line 5: query: the twist mode never answers a query"])
        self.assertIn("nothing was sent", panel.text_of("error"))
        panel.wait_idle()
        # The count after the mended script below shows that nothing of the
        # refused one went later either.
        self.assertEqual(viewer_bytes_received(), received)
        self.assertLess(steady_picture(self.session).difference(before), 50)
        # The same file mended plays through the panel's connection.
        with open(script, "w") as out:
            out.write("mode surface\nselect 5 z\nvalue 700\nmode twist\nvalue 500\n")
        panel.key("p")
        panel.wait_idle()
        self.assertEqual(viewer_bytes_received(), received + 20)
        self.assertIn("script %s done" % script, panel.texts("log"))

    def test_save_never_writes_over_the_played_script_and_asks_before_another(self):
        panel = self.start()
        # A script of the user's where the panel keeps its own: in the data folder.
        mine = panel.default_script()
        os.makedirs(os.path.dirname(mine))
        hand_written = "# my bulge\nmode surface\nselect 5 z\nvalue 700\n"
        with open(mine, "w") as out:
            out.write(hand_written)
        panel.key("p")
        panel.wait_for(lambda p: "script %s done" % mine in p.texts("log"), "Play did not play")
        panel.key("s")
        panel.wait_for(lambda p: "will not write over" in (p.text_of("error") or ""),
                       "Save did not refuse the played script")
        with open(mine) as kept:
            self.assertEqual(kept.read(), hand_written)
        # Another file that exists: Save asks; No leaves it, Yes writes.
        other = os.path.join(os.path.dirname(mine), "notes.txt")
        with open(other, "w") as out:
            out.write("keep me\n")
        panel.click("script-file")
        panel.key("ctrl+a", "BackSpace")
        panel.type_text(other)
        panel.wait_for(lambda p: p.text_of("script-file") == other, "the name was not typed")
        panel.click("save")
        panel.wait_for(lambda p: p.text_of("overwrite-question"), "Save did not ask")
        self.assertIn(other, panel.text_of("overwrite-question"))
        panel.click("overwrite-no")
        panel.wait_for(lambda p: p.text_of("overwrite-question") is None, "No did not answer")
        with open(other) as kept:
            self.assertEqual(kept.read(), "keep me\n")
        panel.click("save")
        panel.click("overwrite-yes")
        panel.wait_for(lambda p: "saved" in " ".join(p.texts("notice")), "Yes saved nothing")
        with open(other) as written:
            self.assertIn("mode surface\n", written.read())

    def test_the_examples_tour_plays_from_the_panel(self):
        tour = os.path.join(os.environ.get("PLASTICARIUM_SOURCE", ""), "examples", "tour.txt")
        panel = self.start(args=["--script", tour])
        panel.click("play")
        panel.wait_for(lambda p: p.state().get("playing") == 1, "the tour did not start")
        panel.wait_for(lambda p: any(t.startswith("mark ") for t in p.texts("log")),
                       "the tour reached no mark")
        self.assertIsNone(panel.text_of("problem"))
        panel.key("Escape")
        panel.wait_for(lambda p: p.state().get("playing") == 0, "Escape did not stop the tour")

    def test_save_picture_writes_the_viewers_picture_as_a_png(self):
        scratch = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, scratch)
        folder = os.path.join(scratch, "slides")
        panel = self.start(args=["--pictures", folder])
        panel.key("4")
        panel.key("w")
        panel.wait_idle()
        shown = steady_picture(self.session)
        panel.key("F12")
        panel.wait_for(lambda p: any("saved picture" in line for line in p.texts("log")),
                       "F12 saved no picture")
        saved = [name for name in os.listdir(folder) if name.endswith(".png")]
        self.assertEqual(len(saved), 1, saved)
        self.assertRegex(saved[0], r"^plasticarium-\d{4}-\d\d-\d\d-\d{6}-surface\.png$")
        path = os.path.join(folder, saved[0])
        self.assertIn(path, " ".join(panel.texts("log")))
        picture = harness.Image.load_png(path)
        self.assertEqual((picture.width, picture.height), (600, 360))
        self.assertEqual(picture.difference(shown), 0, "the PNG is not the viewer's picture")
        # The button does the same, and a second picture in the same second
        # does not replace the first.
        panel.click("save-picture")
        panel.click("save-picture")
        panel.wait_for(lambda p: len([n for n in os.listdir(folder) if n.endswith(".png")]) == 3,
                       "the button did not save two more pictures")
        # Three long log lines: the key help stays whole inside the window.
        _, top, _, height, _ = panel.places("key-help")[0]
        self.assertLessEqual(top + height, panel.geometry()[3])


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelFindsTheViewer(PanelBesideTheViewer):
    """A viewer that is not there yet, one taken by another client, and --launch."""

    def test_viewer_absent_then_started(self):
        panel = self.start(viewer=False)
        # A refused try is shown; the viewer started after it is found by a
        # later one.
        panel.wait_for(lambda p: "not reachable" in (p.text_of("status-message") or ""),
                       "the panel does not say that the viewer is not reachable")
        self.assertIn("Connection refused", panel.text_of("status-message"))
        self.assertEqual(panel.text_of("status"), "connecting")
        self.assertTrue(panel.alive())
        session = harness.Session(display=self.display)
        self.addCleanup(session.close)
        session.wait_for_window()
        panel.wait_ready_link()
        self.assertEqual(panel.text_of("status"), "connected")
        panel.click("mode-bend")
        panel.wait_idle()
        self.assertEqual(panel.text_of("mode-bend"), "on")

    def test_a_viewer_that_serves_another_client_is_named_as_such(self):
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        session = harness.Session(display=self.display)
        self.addCleanup(session.close)
        session.connect()
        panel = harness.Panel(self.display)
        self.addCleanup(panel.stop)
        panel.wait_ready()
        panel.wait_for(lambda p: p.phase() == "unheard", "the panel did not give up waiting",
                       timeout=40)
        self.assertIn("already serves another client", panel.text_of("error"))
        self.assertEqual(panel.text_of("status"), "not heard")

    def test_launch_starts_the_viewer_beside_the_panel(self):
        # On the display that -display names, whatever DISPLAY says.
        self.display = harness.Display()
        self.addCleanup(self.display.close)
        panel = harness.Panel(self.display, args=["-display", self.display.name, "--launch"],
                              env={"DISPLAY": ":99999"})
        self.addCleanup(panel.stop)
        panel.wait_ready()
        panel.wait_ready_link()
        self.assertIsNotNone(self.display.viewable_window(harness.TITLE))
        panel.click("quit")
        panel.click("quit-yes")
        self.assertEqual(panel.program.wait(30), 0)
        harness.wait_until(lambda: not self.display.window_ids(harness.TITLE), 20,
                           "the viewer's window stayed")

HUB = os.environ.get("PLASTICARIUM_HUB", "")
# The colour of a net point's button once the point has moved from rest.
MOVED_POINT = (217, 158, 51)


def colour_near(picture, place, colour, tolerance=40):
    """Whether a control's face shows `colour` (left of its centred label)."""
    x, y, width, height, _ = place
    return all(abs(a - b) <= tolerance
               for a, b in zip(picture.pixel(x + width // 5, y + height // 2), colour))


def remote_through_hub(*commands):
    done = subprocess.run([REMOTE, "--port", str(harness.hub.CLIENT_PORT),
                           "--connect-timeout", "20"] + list(commands),
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


@unittest.skipUnless(PANEL and HUB and REMOTE, "the panel, the hub or the remote is not built")
class PanelThroughTheHub(unittest.TestCase):

    def test_the_panel_follows_a_script_sent_through_the_hub(self):
        display = harness.Display()
        self.addCleanup(display.close)
        viewer = harness.Session(display=display)
        self.addCleanup(viewer.close)
        viewer.wait_for_text(harness.WAITING)
        hub = harness.Hub()
        self.addCleanup(hub.close)
        panel = harness.Panel(display, args=["--port", str(harness.hub.CLIENT_PORT)])
        self.addCleanup(panel.stop)
        panel.wait_ready()
        panel.wait_ready_link()
        self.assertEqual(panel.text_of("mode-taper"), "on")

        remote_through_hub("mode surface", "solid on", "select 5 y", "value 800",
                           "select 6 x", "elevation 30")
        panel.wait_for(lambda p: p.text_of("mode-surface") == "on"
                       and p.text_of("elevation") == "elevation 30\xb0 (code 030)",
                       "the panel did not follow the script's mode and camera")
        self.assertEqual(panel.text_of("mode-taper"), "off")
        self.assertEqual(panel.text_of("solid"), "on")
        self.assertIn("client", " ".join(panel.texts("log")))
        # Judged by its screen: point 5 is drawn as moved from rest.
        panel.wait_for(lambda p: colour_near(p.screenshot(), p.places("point-5")[0], MOVED_POINT),
                       "point 5 is not shown as moved")
        self.assertFalse(colour_near(panel.screenshot(), panel.places("point-7")[0], MOVED_POINT))
        panel.click("point-5")
        panel.click("coord-y")
        panel.wait_idle()
        self.assertEqual(code_in(panel.text_of("displacement")), 800)

        # The panel's own work goes through the hub too, and a script
        # joining later starts from it.
        picture = steady_picture(viewer)
        panel.drag("displacement", 0.8, 0.2)
        panel.wait_idle()
        picture_changes(viewer, picture, "the panel's drag through the hub changed nothing")
        lowered = code_in(panel.text_of("displacement"))
        self.assertLess(lowered, 800)
        import plasticarium
        with plasticarium.connect(port=harness.hub.CLIENT_PORT) as joined:
            # A reply truncates: the code set, or the one below it.
            self.assertIn(joined.select(5, "y"), (lowered, lowered - 1))

        # Closing the panel leaves viewer and hub running; a new panel
        # joins the same session.
        panel.stop()
        self.assertTrue(hub.program.alive())
        again = harness.Panel(display, args=["--port", str(harness.hub.CLIENT_PORT)])
        self.addCleanup(again.stop)
        again.wait_ready()
        again.wait_ready_link()
        self.assertEqual(again.text_of("mode-surface"), "on")
        self.assertEqual(again.text_of("solid"), "on")
        # The library's query selected point 5 y last.
        self.assertTrue(again.text_of("displacement").startswith("point 5 y"))
        self.assertIn(code_in(again.text_of("displacement")), (lowered, lowered - 1))

    def test_a_viewer_on_another_port_with_no_hub_before_it_is_driven_directly(self):
        display = harness.Display()
        self.addCleanup(display.close)
        viewer = harness.Session(display=display, argv=[harness.VIEWER, "--port", "6000"])
        self.addCleanup(viewer.close)
        viewer.wait_for_text(harness.WAITING)
        panel = harness.Panel(display, args=["--port", "6000"])
        self.addCleanup(panel.stop)
        panel.wait_ready()
        panel.wait_ready_link()
        before = steady_picture(viewer)
        panel.key("4")
        panel.wait_idle()
        picture_changes(viewer, before, "the panel's mode did not reach the viewer")
        self.assertEqual(panel.text_of("mode-surface"), "on")


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
@unittest.skipUnless(harness.in_private_network(), "needs a network namespace of its own")
class PanelConnectNeverBlocks(unittest.TestCase):

    def test_the_panel_draws_while_its_connect_to_a_silent_host_is_pending(self):
        # A host behind a firewall that drops packets: the connect gets no
        # answer at all, neither accepted nor refused.
        harness.drop_packets_to(harness.SILENT_NETWORK)
        silent = "192.0.2.7"
        display = harness.Display()
        self.addCleanup(display.close)
        panel = harness.Panel(display, args=["--host", silent])
        self.addCleanup(panel.stop)
        panel.wait_ready()
        pending = harness.wait_until(lambda: harness.pending_connects(silent), 30,
                                     "the panel never started a connect")
        self.assertEqual(panel.text_of("status"), "connecting")
        before = panel.screenshot()
        # The key that frames the elevation slider works without a viewer.
        panel.key("e")
        harness.wait_until(lambda: panel.screenshot().difference(before) > 0, 30,
                           "the panel did not redraw after a key")
        # The very connect seen before the key is still waiting: the frame
        # was drawn while it was pending, not between two blocking tries.
        self.assertTrue(pending & harness.pending_connects(silent),
                        "the connect seen before the key is gone")
        self.assertEqual(panel.text_of("status"), "connecting")
        self.assertIn(silent, panel.text_of("status-message"))


@unittest.skipUnless(PANEL, "plasticarium-panel is not built")
class PanelCommandLine(unittest.TestCase):

    def test_the_command_line_is_checked_before_a_display_is_needed(self):
        no_display = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
        cases = [
            (["--bogus"], 2, "plasticarium-panel: unknown option --bogus (see --help)"),
            (["-display", ":1", "--port", "0"], 2, "--port takes 1 ... 65535, not 0"),
            (["--help"], 0, "usage: plasticarium-panel"),
            (["-sync", "--help"], 0, "usage: plasticarium-panel"),
            (["--pictures"], 2, "--pictures needs a value"),
            # Looked up before any window opens: no display is needed to fail.
            (["--host", "no-such-host.invalid"], 1, "cannot look up no-such-host.invalid"),
        ]
        for argv, status, says in cases:
            with self.subTest(argv=argv):
                done = subprocess.run([PANEL] + argv, env=no_display, capture_output=True,
                                      text=True, timeout=30)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(says, done.stdout + done.stderr)


SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")


def environment_of(program, display_name):
    """The environment (a dict) of the process that runs `program` on the
    display named `display_name`, or None when there is none. Only this
    network namespace counts: the displays of other test files have the same
    names in theirs."""
    network = os.readlink("/proc/self/ns/net")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if (os.path.realpath("/proc/%s/exe" % pid) != os.path.realpath(program)
                    or os.readlink("/proc/%s/ns/net" % pid) != network):
                continue
            with open("/proc/%s/environ" % pid, "rb") as source:
                pairs = [item.split(b"=", 1) for item in source.read().split(b"\0") if b"=" in item]
        except OSError:
            continue
        environment = {key.decode(): value.decode(errors="replace") for key, value in pairs}
        if environment.get("DISPLAY") == display_name:
            return environment
    return None


@unittest.skipUnless(PANEL and SOURCE, "plasticarium-panel or the source tree is not known")
class ScriptsRunOnADesktop(unittest.TestCase):

    def test_scripts_run_launches_a_session_and_a_second_run_joins_it(self):
        # What scripts/run runs on a desktop once it has built (the build is
        # left out: test_remote builds in the same folder at the same time),
        # with this test's Xvfb as the desktop and a data folder of its own
        # as the user's.
        bin_dir = os.path.dirname(os.path.abspath(harness.VIEWER))
        display = harness.Display()
        self.addCleanup(display.close)
        home = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, home, True)
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        places = os.path.join(home, "places.txt")
        desktop = dict(display.env, XDG_DATA_HOME=os.path.join(home, "data"),
                       XDG_RUNTIME_DIR=runtime, PLASTICARIUM_PANEL_PLACES=places)
        desktop.pop("LIBGL_ALWAYS_SOFTWARE", None)
        run_argv = [sys.executable, os.path.join(SOURCE, "scripts", "lib", "tour.py"), "panel",
                    bin_dir]
        run = harness.Program(run_argv, cwd=SOURCE, env=desktop)
        self.addCleanup(run.stop)
        self.addCleanup(lambda: [os.kill(pid, 15) for port in harness.SESSION_PORTS
                                 for pid in harness.listening_pids(port)])
        run.wait_for_text("a launched session", 300)
        harness.wait_until(lambda: display.viewable_window(harness.TITLE), 60,
                           "no viewer window")
        harness.wait_until(lambda: display.viewable_window(harness.PANEL_TITLE), 30,
                           "no panel window")
        viewer_x, _, viewer_width, _ = display.window_geometry(harness.TITLE)
        panel_x, _, _, _ = display.window_geometry(harness.PANEL_TITLE)
        self.assertGreaterEqual(panel_x, viewer_x + viewer_width)
        # The hub on the port every client knows, the viewer behind it.
        harness.wait_until(lambda: harness.port_taken(codes.PORT), 30, "no hub listens")
        self.assertTrue(harness.port_taken(codes.SESSION_VIEWER_PORT), "no viewer behind")
        # On a desktop both draw with its graphics card: nothing forces
        # Mesa's software renderer on them.
        for program in ("plasticarium", "plasticarium-panel"):
            environment = environment_of(os.path.join(bin_dir, program), display.name)
            self.assertIsNotNone(environment, "no %s runs on the display" % program)
            self.assertIsNone(environment.get("LIBGL_ALWAYS_SOFTWARE"), program)
        # The panel's own Save goes to the user's real data folder.
        default = os.path.join(home, "data", "plasticarium", "plasticarium-session.txt")
        harness.wait_until(lambda: "\nscript-file " in open_text(places), 30,
                           "the panel never said where its controls are")
        self.assertIn(default, open_text(places))
        # A second run on the same desktop joins the session: no second
        # viewer, and no second panel: the session's own comes to the front.
        again = harness.Program(run_argv, cwd=SOURCE, env=dict(desktop,
                                PLASTICARIUM_PANEL_PLACES=places + ".2"))
        self.addCleanup(again.stop)
        again.wait_for_text("joining the session that runs on port 55555", 60)
        again.wait_for_text("the session's panel is open already: brought to the front", 60)
        self.assertEqual(again.wait(60), 0, again.text())
        self.assertEqual(len(display.window_ids(harness.PANEL_TITLE)), 1)
        self.assertEqual(len(display.window_ids(harness.TITLE)), 1)
        # Escape in the viewer ends the viewer and the hub; the panel stays,
        # offering a new session.
        display.move_pointer(300, 180)
        display.run(["xdotool", "key", "Escape"], check=True)
        harness.wait_until(lambda: not any(harness.port_taken(port)
                                           for port in harness.SESSION_PORTS), 30,
                           "the session outlived Escape in the viewer")
        harness.wait_until(lambda: "start-viewer" in open_text(places), 30,
                           "the panel offers no new session")
        self.assertTrue(run.alive())


def open_text(path):
    try:
        with open(path) as text:
            return text.read()
    except FileNotFoundError:
        return ""


if __name__ == "__main__":
    unittest.main()
