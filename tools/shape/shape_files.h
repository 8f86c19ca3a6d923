#pragma once
// A shape as a file: OBJ, PLY or STL made by Assimp (tools/shape/
// assimp_bytes.h says how each holds the mesh), or binary glTF (.glb) made
// by tinygltf (tools/shape/gltf_bytes.h). Each is made in memory and
// written whole (platform/file_write.h), or not at all.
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
