#pragma once
// A shape as a file: OBJ (text: v, vn, then f or l), PLY (binary little
// endian: float x y z nx ny nz, then faces or edges), STL (binary: each
// triangle with the mean of its corners' normals) or binary glTF (.glb,
// through tinygltf: one mesh of POSITION, NORMAL and indices, TRIANGLES or
// LINES). Each is written whole (platform/file_write.h), or not at all.
//
// Issues: STL holds triangles only, so a wire shape is refused there; OBJ
// keeps nine significant digits, which give every float back exactly.

#include <string>

#include "tools/client/output_formats.h"
#include "tools/shape/shape_mesh.h"

// Writes `mesh` to `path` in `format` (FormatObj ... FormatGlb). False,
// with the reason, when it cannot.
bool writeShapeFile(const std::string& path, OutputFormat format, const ShapeMesh& mesh,
                    std::string* why);

// The bytes of each format, for the writer above and the tests.
std::string objText(const ShapeMesh& mesh);
std::string plyBytes(const ShapeMesh& mesh);
std::string stlBytes(const ShapeMesh& mesh);
