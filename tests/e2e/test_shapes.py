"""Shapes of the viewer's model, end to end: the remote's shape command in
every mode, solid and wire, torus and cube, writes OBJ, PLY, STL and glTF
files that parse back here (not through the libraries that wrote them) as
one mesh, corner for corner, with the model's vertex count; drawn again through
the viewer's own frame with no deformation (plasticarium_shape_view), the
exported mesh gives the viewer's picture; the Python library's
Viewer.shape writes the same; a file that cannot be written is named and
leaves nothing.
"""

import json
import math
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


def as_float(value):
    """A number as the float32 a binary file would hold."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


def read_shape(path):
    """A shape file read back here, not by the library that wrote it: a dict
    of "lines" (segments or triangles), "corners" (each element's corners in
    order: a position, and the normal where the format gives one per corner),
    "vertices" (as the format counts them: OBJ's v//vn pairs, or its distinct
    positions for lines), and for STL its "facets" (the triangles' normals)."""
    with open(path, "rb") as source:
        data = source.read()
    if path.endswith(".obj"):
        return read_obj(data.decode())
    if path.endswith(".ply"):
        return read_ply(data)
    if path.endswith(".stl"):
        return read_stl(data)
    return read_glb(data)


def read_obj(text):
    positions, normals, corners, pairs, lines = [], [], [], set(), False
    for line in text.splitlines():
        words = line.split()
        if not words:
            continue
        if words[0] in ("v", "vn"):
            assert len(words) == 4, line
            (positions if words[0] == "v" else normals).append(
                tuple(as_float(float(word)) for word in words[1:]))
        elif words[0] in ("f", "l"):
            lines = words[0] == "l"
            assert len(words) == (3 if lines else 4), line
            for word in words[1:]:
                if lines:
                    vertex, normal = int(word), None
                else:
                    vertex, normal = (int(part) for part in word.split("//"))
                    assert 1 <= normal <= len(normals), line
                assert 1 <= vertex <= len(positions), line
                corners.append((positions[vertex - 1],) if lines else
                               (positions[vertex - 1], normals[normal - 1]))
                pairs.add((vertex, normal))
    return {"lines": lines, "corners": corners, "vertices": len(pairs)}


def read_ply(data):
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode().splitlines()
    assert header[1] == "format binary_little_endian 1.0", header
    counts = {line.split()[1]: int(line.split()[2])
              for line in header if line.startswith("element ")}
    properties = [line.split(None, 1)[1] for line in header if line.startswith("property ")]
    assert properties == ["float x", "float y", "float z", "float nx", "float ny", "float nz",
                          "list uchar int vertex_index"], properties
    vertices = [struct.unpack_from("<6f", data, end + 24 * v) for v in range(counts["vertex"])]
    at = end + 24 * counts["vertex"]
    corners, sizes = [], set()
    for _ in range(counts["face"]):
        size = data[at]
        sizes.add(size)
        for index in struct.unpack_from("<%di" % size, data, at + 1):
            assert 0 <= index < len(vertices), "a face names vertex %d of %d" % (
                index, len(vertices))
            corners.append((vertices[index][:3], vertices[index][3:]))
        at += 1 + 4 * size
    assert at == len(data), "bytes after the faces"
    assert len(sizes) == 1 and sizes <= {2, 3}, sizes
    return {"lines": sizes == {2}, "corners": corners, "vertices": counts["vertex"]}


def read_stl(data):
    triangles = struct.unpack("<I", data[80:84])[0]
    assert len(data) == 84 + 50 * triangles, "an STL of another size"
    corners, facets = [], []
    for t in range(triangles):
        values = struct.unpack_from("<12f", data, 84 + 50 * t)
        facets.append(values[:3])
        corners.extend((values[3 + 3 * c:6 + 3 * c],) for c in range(3))
    return {"lines": False, "corners": corners, "vertices": None, "facets": facets}


def read_glb(data):
    magic, version, length = struct.unpack("<4sII", data[:12])
    assert magic == b"glTF" and version == 2 and length == len(data), "no binary glTF"
    chunk_length, kind = struct.unpack("<I4s", data[12:20])
    assert kind == b"JSON"
    document = json.loads(data[20:20 + chunk_length])
    binary_at = 20 + chunk_length
    binary_length, kind = struct.unpack("<I4s", data[binary_at:binary_at + 8])
    assert kind == b"BIN\0"
    binary = data[binary_at + 8:binary_at + 8 + binary_length]
    primitive = document["meshes"][0]["primitives"][0]
    assert set(primitive["attributes"]) == {"POSITION", "NORMAL"}

    def values(accessor, form, size):
        accessor = document["accessors"][accessor]
        view = document["bufferViews"][accessor["bufferView"]]
        at = view.get("byteOffset", 0) + accessor.get("byteOffset", 0)
        return [struct.unpack_from(form, binary, at + size * n) for n in range(accessor["count"])]

    positions = values(primitive["attributes"]["POSITION"], "<3f", 12)
    normals = values(primitive["attributes"]["NORMAL"], "<3f", 12)
    assert document["accessors"][primitive["indices"]]["componentType"] == 5125
    corners = [(positions[index], normals[index])
               for (index,) in values(primitive["indices"], "<I", 4)]
    return {"lines": primitive.get("mode") == 1, "corners": corners, "vertices": len(positions)}


def remote(args, env, timeout=120):
    return subprocess.run([REMOTE, "--connect-timeout", "20"] + args, env=env,
                          capture_output=True, text=True, timeout=timeout)


def state_lines(lines):
    """The hub's state lines once the remote's script has gone through it
    (the shape view reads them). The hub forwards at the viewer's pace, so
    its state is read only after the remote's leave on the watch: a client
    leaves once the hub has forwarded all it sent."""
    with harness.Session() as s:
        s.wait_for_text(harness.WAITING)
        with harness.Hub() as hub:
            watch = hub.watcher()
            watch.lines_until_ready()
            done = remote(["--port", str(hub.listen)] + lines, s.display.env)
            assert done.returncode == 0, done.stderr
            joined = watch.until(lambda line: line.startswith("join "), 60)[-1].split()[1]
            watch.until(lambda line: line.split()[:2] == ["leave", joined], 60)
            return "".join(line + "\n" for line in hub.watcher().lines_until_ready()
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
                    told = [line for line in done.stderr.splitlines() if line.startswith("shape ")]
                    self.assertEqual(len(told), len(shapes), done.stderr)
                files = {extension: read_shape(stem + extension) for extension in FORMATS
                         if not (wire and extension == ".stl")}
                self.assert_one_mesh(files, wire)
                # The model's count of vertices, as the exporter told it.
                count = files[".ply"]["vertices"]
                if vertices is not None:
                    self.assertEqual(count, vertices)
                for line in told:
                    self.assertIn(": %d vertices, %d %s" % (
                        count, len(files[".ply"]["corners"]) // (2 if wire else 3),
                        "segments" if wire else "triangles"), line)
                state = state_lines(lines + VIEW)
                self.assert_draws_as_the_viewer(stem + ".ply", state, picture)

    def assert_one_mesh(self, files, wire):
        """The files hold one mesh, corner for corner, PLY's as the measure."""
        ply = files[".ply"]
        self.assertEqual(ply["lines"], wire)
        self.assertEqual(files[".glb"], ply)
        obj = files[".obj"]
        self.assertEqual(obj["lines"], wire)
        if wire:
            # OBJ gives a segment's corners no normals, and counts positions.
            self.assertEqual(obj["corners"], [corner[:1] for corner in ply["corners"]])
            self.assertEqual(obj["vertices"], len({corner[0] for corner in ply["corners"]}))
            return
        self.assertEqual(obj["corners"], ply["corners"])
        self.assertEqual(obj["vertices"], ply["vertices"])
        stl = files[".stl"]
        self.assertEqual(stl["corners"], [corner[:1] for corner in ply["corners"]])
        # Each facet's normal is the mean of its corners' normals, made unit.
        for facet, at in zip(stl["facets"], range(0, len(ply["corners"]), 3)):
            mean = [sum(corner[1][axis] for corner in ply["corners"][at:at + 3])
                    for axis in range(3)]
            length = math.sqrt(sum(part * part for part in mean))
            for axis in range(3):
                self.assertAlmostEqual(facet[axis], mean[axis] / length, delta=1e-5)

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
        bent = read_shape(os.path.join(folder, "bent.glb"))
        self.assertEqual((bent["vertices"], len(bent["corners"]) // 3), (5766, 10800))


if __name__ == "__main__":
    unittest.main()
