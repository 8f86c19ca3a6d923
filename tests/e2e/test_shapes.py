"""Shapes of the viewer's model, end to end: the remote's shape command in
every mode, solid and wire, torus and cube, writes OBJ, PLY, STL and glTF
files that parse back with the model's vertex count; drawn again through
the viewer's own frame with no deformation (plasticarium_shape_view), the
exported mesh gives the viewer's picture; the Python library's
Viewer.shape writes the same; a file that cannot be written is named and
leaves nothing.
"""

import json
import os
import shutil
import struct
import subprocess
import sys
import unittest

import harness

VIEWER = harness.VIEWER
REMOTE = os.environ.get("PLASTICARIUM_REMOTE", "")
EXPORT = os.environ.get("PLASTICARIUM_EXPORT", "")
SHAPE_VIEW = os.environ.get("PLASTICARIUM_SHAPE_VIEW", "")
SOURCE = os.environ.get("PLASTICARIUM_SOURCE", "")
FORMATS = (".obj", ".ply", ".stl", ".glb")

# Each model the viewer draws, deformed, with the overlay off (the shape is
# the model, not its control net). The vertex counts are the models': the
# toolkit's torus of 100 x 100 (wire 40 x 40) vertices, the cube's faces of
# 31 x 31 corners (wire: 16 x 16), the wire patch's grid of 17 x 17; the
# filled patch's follow its tessellation, and are told by the four files
# agreeing.
CASES = [
    ("taper, solid torus", ["mode taper", "solid on", "value 900"], 10000),
    ("twist, wire torus", ["mode twist", "solid off", "value 800"], 1600),
    ("bend, solid cube", ["mode bend", "object cube", "solid on", "value 900"], 5766),
    ("twist, wire cube", ["mode twist", "object cube", "solid off", "value 600"], 1536),
    ("ffd, solid torus", ["mode ffd", "solid on", "select 63 y", "value 900", "select 21 x",
                          "value 200"], 10000),
    ("surface, filled", ["mode surface", "solid on", "select 5 y", "value 800", "select 10 y",
                         "value 200"], None),
    ("surface, wire", ["mode surface", "solid off", "select 6 y", "value 900"], 289),
]
VIEW = ["controls off", "elevation 30", "azimuth 40"]


def vertices_and_elements(path):
    """What a file holds: (vertices, triangles or segments)."""
    with open(path, "rb") as source:
        data = source.read()
    if path.endswith(".obj"):
        lines = data.decode().splitlines()
        return (sum(line.startswith("v ") for line in lines),
                sum(line.startswith(("f ", "l ")) for line in lines))
    if path.endswith(".ply"):
        header = data[:data.index(b"end_header\n")].decode().splitlines()
        counts = {line.split()[1]: int(line.split()[2])
                  for line in header if line.startswith("element ")}
        return counts["vertex"], counts.get("face", counts.get("edge"))
    if path.endswith(".stl"):
        triangles = struct.unpack("<I", data[80:84])[0]
        assert len(data) == 84 + 50 * triangles, "an STL of another size"
        return None, triangles
    magic, version, length = struct.unpack("<4sII", data[:12])
    assert magic == b"glTF" and version == 2 and length == len(data), "no binary glTF"
    chunk_length, kind = struct.unpack("<I4s", data[12:20])
    assert kind == b"JSON"
    document = json.loads(data[20:20 + chunk_length])
    primitive = document["meshes"][0]["primitives"][0]
    accessors = document["accessors"]
    corners = 2 if primitive.get("mode") == 1 else 3
    assert set(primitive["attributes"]) == {"POSITION", "NORMAL"}
    return (accessors[primitive["attributes"]["POSITION"]]["count"],
            accessors[primitive["indices"]]["count"] // corners)


def remote(args, env, timeout=120):
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + args, env=env,
                          capture_output=True, text=True, timeout=timeout)


def state_lines(lines):
    """The hub's state lines for a script, from the remote's own model: a
    hub would tell them the same (here the shape view reads them)."""
    with harness.Session() as s:
        s.wait_for_text(harness.WAITING)
        with harness.Hub() as hub:
            done = remote(["--port", str(hub.listen)] + lines, s.display.env)
            assert done.returncode == 0, done.stderr
            watcher = hub.watcher()
            return "".join(line + "\n" for line in watcher.lines_until_ready()
                           if line.split(" ", 1)[0] in ("state", "surface", "lattice"))


@unittest.skipUnless(REMOTE and EXPORT and SHAPE_VIEW, "the remote, the exporter and the shape "
                     "view are needed")
class RemoteShapeTest(unittest.TestCase):
    def setUp(self):
        self.folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, self.folder, True)

    def test_every_model_in_every_format_as_the_viewer_draws_it(self):
        for name, lines, vertices in CASES:
            with self.subTest(model=name):
                stem = os.path.join(self.folder, name.replace(", ", "-").replace(" ", "-"))
                picture = stem + ".png"
                wire = "solid off" in lines
                shapes = ["shape %s%s" % (stem, extension) for extension in FORMATS
                          if not (wire and extension == ".stl")]
                with harness.Session() as s:
                    s.wait_for_text(harness.WAITING)
                    done = remote(lines + VIEW + ["picture " + picture] + shapes, s.display.env)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    counts = {}
                    for extension in FORMATS:
                        if not (wire and extension == ".stl"):
                            counts[extension] = vertices_and_elements(stem + extension)
                    told = [line for line in done.stderr.splitlines() if line.startswith("shape ")]
                    self.assertEqual(len(told), len(shapes), done.stderr)
                state = state_lines(lines + VIEW)
                # The four files hold one mesh.
                self.assertEqual(len({count[1] for count in counts.values()}), 1, counts)
                self.assertEqual(len({count[0] for count in counts.values()
                                      if count[0] is not None}), 1, counts)
                if vertices is not None:
                    self.assertEqual(counts[".obj"][0], vertices)
                self.assert_draws_as_the_viewer(stem + ".ply", state, picture)

    def assert_draws_as_the_viewer(self, ply, state, picture):
        viewer = harness.Image.load_png(picture)
        with harness.Display() as display:
            view = subprocess.Popen([SHAPE_VIEW, ply, "600x360"], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, text=True,
                                    env=harness.viewer_env(display))
            try:
                view.stdin.write(state)
                view.stdin.close()
                self.assertEqual(view.stdout.readline().strip(), "ready")
                harness.wait_until(lambda: display.viewable_window("Plasticarium shape view"),
                                   20, "the shape view's window did not appear")
                drawn = harness.steady(lambda: display.screenshot(0, 0, 600, 360), 20,
                                       "the shape view did not settle")
            finally:
                view.kill()
                view.wait()
        self.assertGreater(viewer.lit(), 2000)
        # Pixel for pixel, within a few pixels on the edges.
        self.assertLessEqual(drawn.difference(viewer), 60,
                             "%d pixels differ" % drawn.difference(viewer))

    def test_what_cannot_be_written_is_named_and_leaves_nothing(self):
        cases = [
            (["mode twist", "solid off", "shape {}/wire.stl"], 1,
             "an STL file holds triangles, and the wire model is lines"),
            (["mode twist", "shape {}/missing/s.obj"], 1, "No such file or directory"),
            (["mode twist", "shape {}/s.dae"], 2, "shape writes a .obj, .ply, .stl or .glb file"),
        ]
        for lines, status, said in cases:
            with self.subTest(lines=lines), harness.Session() as s:
                s.wait_for_text(harness.WAITING)
                done = remote([line.format(self.folder) for line in lines], s.display.env)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(said, done.stderr)
        self.assertEqual(os.listdir(self.folder), [])


@unittest.skipUnless(EXPORT and SOURCE, "the exporter and the library's source are needed")
class PythonShapeTest(unittest.TestCase):
    def test_the_library_writes_the_shape_it_follows(self):
        folder = harness.scratch_dir()
        self.addCleanup(shutil.rmtree, folder, True)
        with harness.Session() as s:
            s.wait_for_text(harness.WAITING)
            env = dict(s.display.env, PLASTICARIUM_EXPORT=EXPORT,
                       PYTHONPATH=os.path.join(SOURCE, "tools", "python"))
            done = subprocess.run([sys.executable, "-c", """
import sys, plasticarium
with plasticarium.connect(timeout=20) as viewer:
    viewer.mode("bend")
    viewer.cube(True)
    viewer.solid(True)
    viewer.value(900)
    print(viewer.shape(sys.argv[1] + "/bent.glb"))
    try:
        viewer.shape(sys.argv[1] + "/bent.dae")
    except ValueError as error:
        print("ValueError", error)
""", folder], env=env, capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        said = done.stdout.splitlines()
        self.assertEqual(said[0], "shape %s/bent.glb: 5766 vertices, 10800 triangles" % folder)
        self.assertIn("a shape is written as a .obj, .ply, .stl or .glb file", said[1])
        self.assertEqual(vertices_and_elements(os.path.join(folder, "bent.glb")), (5766, 10800))


if __name__ == "__main__":
    unittest.main()
