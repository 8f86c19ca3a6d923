"""The benchmark's report logic, on made-up figures: ratios taken round by
round, the targets' verdicts, and the Markdown block put between its
markers without touching the rest of the file."""

import os
import tempfile
import unittest

from bench import report, variants
from bench.cases import all_cases
from bench.timing import IdleResult, Result, Settings


def results(figures):
    """Results of the named cases, {name: (frame_ms per round, round trips)}."""
    by_name = {case.name: case for case in all_cases()}
    made = []
    for name, (frames, trips) in figures.items():
        result = Result(by_name[name])
        result.frame_ms = list(frames)
        result.round_trip_ms = list(trips)
        made.append(result)
    return made


FACTS = {"isolated": True, "shader": "abc", "cpu": "test CPU", "cores": 2, "load": "1.0",
         "date": "2026-12-24 00:00 UTC", "renderer": "llvmpipe", "gl_version": ""}


class Targets(unittest.TestCase):

    def test_ratios_are_taken_round_by_round(self):
        # The load changes from round to round; the ratios of the rounds are
        # 1.5, 1.1 and 1.2, so their median is 1.2, while the ratio of the two
        # medians (3.0 against 2.2) would be 1.36.
        made = results({"taper/cube-solid": ([2.0, 4.0, 2.2], [1.0]),
                        "ffd/cube-solid": ([3.0, 4.4, 2.64], [1.0])})
        rows = {row[0]: row for row in report.target_rows(made)}
        what, ratio, span, figures, holds = rows["ffd / taper, cube, solid"]
        self.assertAlmostEqual(ratio, 1.2)
        self.assertEqual(span, "1.10–1.50")
        self.assertEqual(figures, "3.00 ms against 2.20 ms")
        self.assertTrue(holds)

    def test_verdicts(self):
        made = results({"taper/torus-wire": ([1.0, 1.0], [0.5, 2.0]),
                        "ffd/torus-wire": ([1.6, 1.7], [2.5, 3.0])})
        rows = {row[0]: row[4] for row in report.target_rows(made)}
        self.assertFalse(rows["ffd / taper, torus, wire"])
        self.assertTrue(rows["round trip / frame, taper, torus, wire"])      # 1.25
        self.assertFalse(rows["round trip / frame, ffd, torus, wire"])       # 2.75 / 1.65


class AgainstTheFloor(unittest.TestCase):

    def test_ratios_per_round_and_the_solid_cube_gets_more_room(self):
        # (case, viewer per round, floor per round, median ratio, within the goal)
        table = [("taper/torus-solid", [2.0, 4.0, 3.0], [2.0, 3.0, 3.0], 1.0, True),
                 ("bend/torus-wire", [1.1, 2.2, 1.1], [1.0, 2.0, 1.0], 1.1, False),
                 ("ffd/cube-solid", [1.1, 2.2, 1.1], [1.0, 2.0, 1.0], 1.1, True),
                 ("ffd/cube-solid", [1.2, 2.4, 1.2], [1.0, 2.0, 1.0], 1.2, False),
                 ("ffd/cube-wire", [1.2, 2.4, 1.2], [1.0, 2.0, 1.0], 1.2, False)]
        for name, viewer, floor, ratio, holds in table:
            with self.subTest(case=name, viewer=viewer):
                made = {variants.AS_BUILT: results({name: (viewer, [])}),
                        variants.FLOOR: results({name: (floor, [])}),
                        variants.HEAP_DEFAULTS: results({name: ([v * 2 for v in viewer], [])})}
                (result, _, ratios, heap, shader), = report.floor_rows(made)
                self.assertAlmostEqual(report.median(ratios), ratio)
                self.assertEqual(report.floor_text(result.case, ratios).endswith(
                    "%.2f" % report.floor_target(result.case)), not holds)
                self.assertEqual(heap, [2.0, 2.0, 2.0])
                self.assertEqual(shader, [])


    def test_ffd_over_taper_in_the_viewer_and_in_the_floor(self):
        made = {variants.AS_BUILT: results({"taper/cube-solid": ([2.0, 4.0], []),
                                            "ffd/cube-solid": ([3.0, 5.2], [])}),
                variants.FLOOR: results({"taper/cube-solid": ([1.0, 2.0], []),
                                         "ffd/cube-solid": ([1.6, 3.4], [])})}
        (label, viewer, floor), = report.ffd_over_taper(made)
        self.assertEqual(label, "cube, solid")
        self.assertEqual([round(r, 2) for r in viewer], [1.5, 1.3])
        self.assertEqual([round(r, 2) for r in floor], [1.6, 1.7])


class Idle(unittest.TestCase):

    def idle(self, key, viewer, server, trips):
        made = IdleResult(variants.Variant(key, key, "viewer", idle=True))
        made.viewer_percent, made.server_percent, made.round_trip_ms = viewer, server, trips
        return made

    def test_asleep_under_one_percent_of_a_core_and_no_longer_round_trip(self):
        # (sleeping viewer %, its X server %, its round trips, checks that hold)
        table = [([0.1, 0.2], [0.1, 0.1], [0.5, 0.7], [True, True]),
                 ([0.5, 0.6], [0.5, 0.5], [0.5, 0.7], [False, True]),   # 1.05 % with the server
                 ([0.1, 0.2], [], [2.5, 2.7], [True, False])]
        for viewer, server, trips, holds in table:
            with self.subTest(viewer=viewer, server=server, trips=trips):
                idles = [self.idle(variants.AS_BUILT, [220.0, 230.0], [4.0, 4.0], [1.0, 3.0]),
                         self.idle(variants.SLEEPING, viewer, server, trips)]
                self.assertEqual([row[2] for row in report.idle_checks(idles)], holds)


class Markdown(unittest.TestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.path = os.path.join(self.folder, "performance.md")
        self.block = report.timings_markdown(
            {variants.AS_BUILT: results({"taper/cube-wire": ([2.0, 2.2], [1.0, 1.2]),
                                         "twist/cube-wire": ([2.1, 2.3], [])})},
            [], FACTS, Settings(), "bench")

    def tearDown(self):
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def read(self):
        with open(self.path, encoding="utf-8") as source:
            return source.read()

    def test_block_replaces_what_stands_between_the_markers(self):
        with open(self.path, "w", encoding="utf-8") as out:
            out.write("# Title\n\nbefore\n\n%s\nold table\n%s\nafter\n"
                      % (report.BEGIN_MARKER, report.END_MARKER))
        report.write_between_markers(self.path, self.block)
        text = self.read()
        self.assertEqual(text, "# Title\n\nbefore\n\n" + self.block + "after\n")
        self.assertIn("| taper | cube, wire | 2.10 (2.00–2.20) | 476.2 | 1.10 (1.00–1.20) |",
                      text)
        self.assertIn("| twist (bracket) | cube, wire | 2.20 (2.10–2.30) | 454.5 | "
                      "no reply in this mode |", text)
        # Written again, nothing moves.
        report.write_between_markers(self.path, self.block)
        self.assertEqual(self.read(), text)

    def test_without_markers_the_block_goes_on_top(self):
        with open(self.path, "w", encoding="utf-8") as out:
            out.write("notes\n")
        report.write_between_markers(self.path, self.block)
        self.assertEqual(self.read(), self.block + "\nnotes\n")

    def test_a_new_file_gets_a_title(self):
        report.write_between_markers(self.path, self.block)
        self.assertEqual(self.read(), "# Performance\n\n" + self.block)


if __name__ == "__main__":
    unittest.main()
