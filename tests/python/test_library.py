"""The Python library against a socket pair: the bytes each call puts on
the wire, the mirror of the viewer's state, every refusal, and the errors
of a link whose replies do not come or that the far end closes."""

import ast
import math
import os
import socket
import unittest

import plasticarium
import plasticarium.state
from plasticarium import codes
from fake_viewer import CLOSE, SILENT, FakeViewer

MARK = b"3001"   # elevation 1: a message sent last, so that all before it has arrived


def call(viewer, step):
    """Runs one step, written as (method name, arguments...)."""
    name, *args = step
    return getattr(viewer, name)(*args)


class LinkTest(unittest.TestCase):
    def link(self, answers=(), reply_timeout=0.5, close_on_quit=True):
        fake = FakeViewer(answers, close_on_quit)
        viewer = plasticarium.Viewer(fake.near, reply_timeout)
        self.addCleanup(viewer.close)
        self.addCleanup(fake.far.close)
        return fake, viewer

    def assertWire(self, fake, viewer, expected):
        """Everything sent so far is `expected`, and nothing else."""
        viewer.elevation(1)
        self.assertEqual(fake.wait_for(len(expected) + 4), expected + MARK)


class Messages(LinkTest):
    def test_each_call_sends_its_message(self):
        cases = [
            ([("mode", "surface")], b"0300"),
            ([("mode", 4)], b"0400"),
            ([("mode", "Bend")], b"0200"),
            ([("mode", "2")], b"0200"),
            ([("elevation", 45)], b"3045"),
            ([("azimuth", 720)], b"4720"),
            ([("value", 0)], b"6000"),
            ([("value", 999)], b"6999"),
            ([("mode", "surface"), ("select", 5, "z")], b"0300S052"),
            ([("mode", "surface"), ("select", 15, "X")], b"0300S150"),
            ([("mode", "ffd"), ("select", 63, 2)], b"0400S632"),
            ([("query",)], b"S000"),
            ([("mode", "bend"), ("query",)], b"0200S000"),
            # In the nets a query reads the selection again.
            ([("mode", "ffd"), ("select", 42, "y"), ("query",)], b"0400S421S421"),
            ([("raw", b"6\x00")], b"6\x00"),
        ]
        for steps, expected in cases:
            with self.subTest(steps=steps):
                fake, viewer = self.link([b"499"] * 3)
                for step in steps:
                    call(viewer, step)
                self.assertWire(fake, viewer, expected)

    def test_replies_are_returned_as_numbers(self):
        fake, viewer = self.link([b"499", b"000", b"519"])
        self.assertEqual(viewer.query(), 499)
        self.assertEqual(viewer.query(), 0)
        viewer.mode("surface")
        self.assertEqual(viewer.select(5, "z"), 519)

    def test_quit_returns_once_the_viewer_has_closed(self):
        fake, viewer = self.link()
        viewer.quit()
        self.assertEqual(fake.wait_for(4), b"Q000")
        self.assertTrue(viewer.state.ended)
        with self.assertRaises(plasticarium.ConnectionLost):
            viewer.mode("taper")

    def test_the_block_closes_the_link(self):
        fake = FakeViewer()
        self.addCleanup(fake.far.close)
        with plasticarium.Viewer(fake.near) as viewer:
            viewer.mode("twist")
        fake.wait_closed()
        self.assertEqual(bytes(fake.received), b"0100")
        with self.assertRaises(ValueError):
            viewer.value(5)
        viewer.close()


class Mirror(LinkTest):
    def test_absolute_toggles_send_only_what_is_needed(self):
        fake, viewer = self.link()
        steps = [(("solid", True), b"1000"), (("solid", True), b""),
                 (("solid", "off"), b"1000"), (("cube", False), b""),
                 (("cube", True), b"2000"), (("controls", True), b""),
                 (("controls", False), b"5000"),
                 # A mode change shows the overlay again but keeps solid and cube.
                 (("mode", "taper"), b"0000"), (("controls", False), b"5000"),
                 (("cube", True), b""), (("solid", 1), b"1000"), (("solid", "ON"), b"")]
        expected = b""
        for step, wire in steps:
            call(viewer, step)
            expected += wire
        self.assertWire(fake, viewer, expected)
        state = viewer.state
        self.assertEqual((state.solid, state.cube, state.controls), (True, True, False))

    def test_the_state_follows_every_message(self):
        fake, viewer = self.link([b"499", b"000", b"499"])
        self.assertTrue(viewer.state.known)
        self.assertEqual(viewer.state, plasticarium.State())
        viewer.elevation(30)
        viewer.azimuth(200)
        self.assertEqual(viewer.query(), 499)
        self.assertEqual(viewer.state.editing, "centre")
        self.assertEqual(viewer.query(), 0)
        self.assertEqual(viewer.state.editing, "amount")
        viewer.mode("ffd")
        self.assertEqual((viewer.state.mode, viewer.state.elevation, viewer.state.azimuth),
                         (codes.FFD, 0, 0))
        self.assertEqual(viewer.select(37, "y"), 499)
        self.assertEqual((viewer.state.point, viewer.state.coord), (37, 1))
        self.assertEqual(viewer.state.mode_name, "ffd")

    def test_the_values_follow_what_set_value_moves(self):
        fake, viewer = self.link([b"499", b"499", b"499", b"499"])
        rest = codes.REST_CODE
        viewer.value(700)                         # taper amount
        viewer.query()
        viewer.value(300)                         # taper centre
        self.assertEqual((viewer.state.amount, viewer.state.centre), (700, 300))
        viewer.mode("surface")                    # keeps the parameters
        self.assertEqual((viewer.state.amount, viewer.state.centre), (700, 300))
        viewer.select(5, "y")
        viewer.value(600)
        viewer.select(15, 2)
        viewer.value(10)
        self.assertEqual(viewer.state.net_code(5, "y"), 600)
        self.assertEqual(viewer.state.net_code(15, "z"), 10)
        self.assertEqual(viewer.state.surface.count(rest), 46)
        viewer.mode("twist")                      # clears the parameters
        viewer.value(250)
        self.assertEqual((viewer.state.amount, viewer.state.centre), (250, rest))
        viewer.mode("ffd")
        viewer.select(63, "x")
        viewer.value(0)
        self.assertEqual(viewer.state.net_code(63, 0), 0)
        self.assertEqual(viewer.state.surface.count(rest), 46)   # the patch stays
        with self.assertRaises(ValueError):
            viewer.state.net_code(64, "x")
        # A selection outside the net makes set-value change nothing.
        state = plasticarium.state.follow(viewer.state, b"S990")
        self.assertEqual(plasticarium.state.follow(state, b"6123"), state)
        # Bytes that are not digits carry their decoded value.
        state = plasticarium.state.follow(plasticarium.State(), b"6 /0")
        self.assertEqual(state.amount, -10)

    def test_after_raw_it_knows_less_and_a_mode_brings_most_back(self):
        fake, viewer = self.link()
        self.assertEqual(viewer.raw(b"1000"), b"")
        self.assertFalse(viewer.state.known)
        self.assertEqual(set(viewer.state.unknown),
                         {"mode", "solid", "cube", "controls", "elevation", "azimuth",
                          "editing", "amount", "centre", "point", "coord", "surface",
                          "lattice"})
        for toggle in ("solid", "cube", "controls"):
            with self.subTest(toggle=toggle), self.assertRaises(plasticarium.StateUnknown):
                getattr(viewer, toggle)(True)
        viewer.mode("surface")
        state = viewer.state
        self.assertEqual((state.mode, state.controls, state.point, state.coord),
                         (codes.SURFACE, True, 0, 0))
        # The surface mode resets the patch's net alone.
        self.assertEqual(set(state.unknown), {"solid", "cube", "amount", "centre", "lattice"})
        viewer.controls(False)
        with self.assertRaises(plasticarium.StateUnknown):
            viewer.solid(False)
        self.assertWire(fake, viewer, b"1000" + b"0300" + b"5000")

    def test_raw_returns_the_replies_its_queries_bring(self):
        fake, viewer = self.link([b"499", b"000"])
        self.assertEqual(viewer.raw(b"S000S000"), b"499000")
        fake, viewer = self.link([SILENT])
        self.assertEqual(viewer.raw(b"S999"), b"")


class Refusals(LinkTest):
    def test_nothing_is_sent_for_what_the_viewer_would_not_take(self):
        cases = [
            ([], ("elevation", 1000)), ([], ("elevation", -1)), ([], ("azimuth", 5.0)),
            ([], ("value", 1000)), ([], ("value", True)), ([], ("value", "12")),
            ([], ("mode", 5)), ([], ("mode", "spiral")), ([], ("mode", True)),
            ([], ("mode", -1)),
            ([], ("select", 0, "x")),
            ([("mode", "bend")], ("select", 0, "x")),
            ([("mode", "surface")], ("select", 16, "z")),
            ([("mode", "surface")], ("select", -1, "z")),
            ([("mode", "surface")], ("select", 3, "w")),
            ([("mode", "surface")], ("select", 3, 3)),
            ([("mode", "surface")], ("select", 3.0, "x")),
            ([("mode", "ffd")], ("select", 64, "x")),
            ([("mode", "twist")], ("query",)),
            ([], ("solid", "maybe")), ([], ("cube", 2)), ([], ("controls", None)),
            ([], ("raw", b"")), ([], ("raw", "0300")),
        ]
        for setup, refused in cases:
            with self.subTest(setup=setup, refused=refused):
                fake, viewer = self.link()
                for step in setup:
                    call(viewer, step)
                before = viewer.state
                with self.assertRaises(ValueError):
                    call(viewer, refused)
                self.assertEqual(viewer.state, before)
                self.assertWire(fake, viewer, b"".join(
                    codes.mode_message(step[1]) for step in setup))

    def test_after_raw_a_select_may_name_any_lattice_point_only(self):
        fake, viewer = self.link([b"499"])
        viewer.raw(b"0400")
        with self.assertRaises(ValueError):
            viewer.select(64, "x")
        self.assertEqual(viewer.select(63, "z"), 499)


class BrokenLinks(LinkTest):
    def test_a_due_reply_that_does_not_come_is_no_reply(self):
        fake, viewer = self.link([SILENT, b"222"], reply_timeout=0.2)
        with self.assertRaises(plasticarium.NoReply) as raised:
            viewer.query()
        self.assertIsInstance(raised.exception, TimeoutError)
        # What plasticarium-remote says of a direct link that gets no answer.
        self.assertEqual(str(raised.exception), "no reply within 0.2 s (the viewer answers only "
                         "its first client; is a session's hub in front of it?)")
        # It comes late: it must not pass for the answer to the next query.
        fake.send(b"111")
        self.assertEqual(viewer.query(), 222)

    def test_a_late_reply_still_in_flight_is_not_taken_for_the_next(self):
        # The late reply arrives only after the next query went out.
        fake, viewer = self.link([SILENT, b"111222"], reply_timeout=0.2)
        with self.assertRaises(plasticarium.NoReply):
            viewer.query()
        self.assertEqual(viewer.query(), 222)
        self.assertEqual(viewer.state.editing, "amount")

    def test_an_unanswered_maybe_owes_nothing(self):
        # After raw the library cannot know a reply is due; when none comes,
        # later replies are still taken in turn.
        fake, viewer = self.link([SILENT, b"499"], reply_timeout=0.2)
        viewer.raw(b"0100")
        with self.assertRaises(plasticarium.NoReply):
            viewer.query()
        viewer.mode("taper")
        self.assertEqual(viewer.query(), 499)

    def test_a_closed_link_is_connection_lost(self):
        cases = [
            ("closed before a message", lambda fake, viewer: fake.close(), ("mode", "ffd")),
            ("closed instead of a reply", lambda fake, viewer: None, ("query",)),
            ("raw quit, then a message",
             lambda fake, viewer: (viewer.raw(b"Q000"), fake.wait_closed()), ("value", 1)),
        ]
        for label, before, step in cases:
            with self.subTest(label):
                fake, viewer = self.link([CLOSE])
                before(fake, viewer)
                with self.assertRaises(plasticarium.ConnectionLost) as raised:
                    call(viewer, step)
                self.assertIsInstance(raised.exception, ConnectionError)
                with self.assertRaises(plasticarium.ConnectionLost):
                    viewer.elevation(3)

    def test_quit_on_a_link_that_stays_open_is_no_reply(self):
        fake, viewer = self.link(close_on_quit=False, reply_timeout=0.2)
        with self.assertRaises(plasticarium.NoReply):
            viewer.quit()

    def test_connect_to_nobody_fails_as_connection_error(self):
        with socket.socket() as placeholder:
            placeholder.bind(("127.0.0.1", 0))     # bound, never listening
            port = placeholder.getsockname()[1]
            with self.assertRaises(ConnectionError) as raised:
                plasticarium.connect(port=port, timeout=0.3)
        self.assertNotIsInstance(raised.exception, plasticarium.ConnectionLost)
        self.assertIn(str(port), str(raised.exception))

    def test_connect_gives_a_link_that_talks(self):
        with socket.socket() as listener:
            listener.bind(("127.0.0.1", 0))
            listener.listen(1)
            with plasticarium.connect(port=listener.getsockname()[1], timeout=5) as viewer:
                far, _ = listener.accept()
                with far:
                    viewer.mode("ffd")
                    self.assertEqual(far.recv(4), b"0400")


class Codes(unittest.TestCase):
    def test_every_code_goes_to_its_value_and_back(self):
        for name, parameter in codes.PARAMETERS.items():
            with self.subTest(name):
                for code in range(1000):
                    stored = parameter.value(code)
                    self.assertEqual(parameter.code(stored), code)
                    if parameter.reply:
                        self.assertIn(parameter.reply(stored), (code, code - 1) if code else (0,))
        for point in range(codes.LATTICE_POINTS):
            for rest in codes.lattice_rest(point):
                for code in (0, 1, 498, 499, 500, 998, 999):
                    stored = codes.net_coordinate(rest, code)
                    self.assertIn(codes.displacement_reply(rest, stored), (code, code - 1, 0))

    def test_the_ends_of_the_ranges(self):
        self.assertEqual(codes.taper_amount_value(999), 1.0)
        self.assertEqual(codes.bend_rate_value(999), 0.5)
        self.assertEqual(codes.taper_centre_value(0), -2.0)
        self.assertEqual(codes.bend_centre_value(999), 2.0)
        self.assertEqual(codes.twist_angle_value(999), codes.single(math.pi / 2))
        self.assertEqual(codes.taper_centre_reply(0.0), 499)
        self.assertEqual(codes.bend_centre_reply(0.0), 499)
        self.assertEqual(codes.taper_amount_reply(codes.taper_amount_value(500)), 499)
        self.assertEqual(codes.displacement_reply(-1.0, codes.net_coordinate(-1.0, 520)), 519)
        self.assertEqual(codes.net_coordinate(-3.0, 999), 2.0)
        self.assertEqual(codes.lattice_rest(0), (-2.0, -2.0, -2.0))
        self.assertEqual(codes.lattice_rest(63), (2.0, 2.0, 2.0))
        self.assertEqual(codes.surface_rest(5), (-1.0, 0.0, -1.0))
        self.assertEqual(codes.reply_code(float("nan")), 0)
        self.assertEqual(codes.reply_code(1e300), 999)

    def test_real_units_outside_a_span_are_refused(self):
        cases = [(codes.taper_amount, 1.01), (codes.taper_amount, -0.01),
                 (codes.taper_centre, 2.1), (codes.bend_rate, 0.6), (codes.bend_centre, -2.5),
                 (codes.twist_angle, 2.0), (codes.elevation, 999.6), (codes.azimuth, -1),
                 (codes.displacement, 5.1), (codes.displacement, -5.0),
                 (codes.taper_amount, float("nan")), (codes.taper_amount, "0.5"),
                 (codes.taper_amount_value, 1000), (codes.net_coordinate, 0.0)]
        for function, value in cases:
            with self.subTest(function=function.__name__, value=value):
                with self.assertRaises((ValueError, TypeError)):
                    if function is codes.net_coordinate:
                        function(value, -1)
                    else:
                        function(value)
        self.assertEqual(codes.displacement(0.21), 520)
        self.assertEqual(codes.displacement(0.0), codes.REST_CODE)
        self.assertEqual(codes.twist_angle(math.pi / 2), 999)


class Manual(unittest.TestCase):
    def test_every_public_name_has_its_own_docstring(self):
        import importlib
        import inspect
        import pkgutil
        modules = [plasticarium] + [importlib.import_module("plasticarium." + info.name)
                                    for info in pkgutil.iter_modules(plasticarium.__path__)]
        self.assertGreaterEqual(len(modules), 6)
        missing = []
        for module in modules:
            if not module.__doc__:
                missing.append(module.__name__)
            for name, thing in vars(module).items():
                if name.startswith("_") or not (inspect.isfunction(thing)
                                                or inspect.isclass(thing)):
                    continue
                if not thing.__module__.startswith("plasticarium"):
                    continue
                if not inspect.getdoc(thing) or (inspect.isclass(thing)
                                                 and "__doc__" not in vars(thing)):
                    missing.append("%s.%s" % (module.__name__, name))
                if inspect.isclass(thing):
                    for member, value in vars(thing).items():
                        if member.startswith("_") or isinstance(value, (str, int, tuple)):
                            continue
                        if not getattr(value, "__doc__", None):
                            missing.append("%s.%s.%s" % (module.__name__, name, member))
        self.assertEqual(missing, [])


# What the package may not use, since it runs on Python 3.9: keyword
# arguments that came in 3.10 and later, and typing names from then on.
LATER_KEYWORDS = {"dataclass": {"slots", "kw_only", "match_args"}, "zip": {"strict"}}
LATER_TYPING = {"TypeAlias", "ParamSpec", "Concatenate", "TypeGuard", "Self", "Never",
                "LiteralString", "Required", "NotRequired", "Unpack", "TypeVarTuple",
                "assert_never", "assert_type", "reveal_type", "dataclass_transform", "override"}


def later_than_3_9(source, filename):
    """What in a module's source needs a Python later than 3.9, as a list of
    "file:line: what" (empty when nothing does)."""
    try:
        tree = ast.parse(source, filename, feature_version=(3, 9))
    except SyntaxError as error:
        return ["%s:%s: %s" % (filename, error.lineno, error.msg)]
    found = []
    postponed = any(isinstance(node, ast.ImportFrom) and node.module == "__future__"
                    and any(alias.name == "annotations" for alias in node.names)
                    for node in tree.body)
    annotations = []
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef)):
            every = node.args.posonlyargs + node.args.args + node.args.kwonlyargs + [
                node.args.vararg, node.args.kwarg]
            annotations += [a.annotation for a in every if a is not None and a.annotation]
            if node.returns:
                annotations.append(node.returns)
        elif isinstance(node, ast.AnnAssign):
            annotations.append(node.annotation)
        elif isinstance(node, ast.Call):
            name = getattr(node.func, "id", getattr(node.func, "attr", None))
            for keyword in node.keywords:
                if keyword.arg in LATER_KEYWORDS.get(name, ()):
                    found.append("%s:%d: %s(%s=...)" % (filename, node.lineno, name,
                                                         keyword.arg))
        elif isinstance(node, ast.ImportFrom) and node.module == "typing":
            found += ["%s:%d: typing.%s" % (filename, node.lineno, alias.name)
                      for alias in node.names if alias.name in LATER_TYPING]
        elif isinstance(node, ast.Attribute) and node.attr in LATER_TYPING \
                and getattr(node.value, "id", None) == "typing":
            found.append("%s:%d: typing.%s" % (filename, node.lineno, node.attr))
    if not postponed:
        # Evaluated when the def runs: "int | None" fails there before 3.10.
        for annotation in annotations:
            for node in ast.walk(annotation):
                if isinstance(node, ast.BinOp) and isinstance(node.op, ast.BitOr):
                    found.append("%s:%d: X | Y in an annotation" % (filename, node.lineno))
    return found


class Form(unittest.TestCase):
    def test_the_package_runs_on_python_3_9(self):
        folder = os.path.dirname(plasticarium.__file__)
        found = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".py"):
                with open(os.path.join(folder, name), encoding="utf-8") as source:
                    found += later_than_3_9(source.read(), name)
        self.assertEqual(found, [])
        self.assertTrue(os.path.isfile(os.path.join(folder, "py.typed")))

    def test_the_check_finds_what_3_9_lacks(self):
        cases = ["match x:\n    case 1:\n        pass\n",
                 "def f(x: int | None) -> None:\n    pass\n",
                 "def f() -> 'int':\n    y: str | bytes = b''\n",
                 "@dataclasses.dataclass(frozen=True, slots=True)\nclass A:\n    pass\n",
                 "pairs = zip(a, b, strict=True)\n",
                 "from typing import Optional, TypeAlias\n",
                 "Alias: typing.TypeAlias = int\n"]
        for source in cases:
            with self.subTest(source=source):
                self.assertNotEqual(later_than_3_9(source, "case.py"), [])
        self.assertEqual(later_than_3_9("from __future__ import annotations\n"
                                        "def f(x: int | None) -> None:\n    pass\n",
                                        "case.py"), [])


if __name__ == "__main__":
    unittest.main()
