#pragma once
// A shape as OBJ, PLY or STL, made by Assimp's exporters: one mesh of the
// positions and normals, triangles or lines, in one node of one scene, so
// that the file holds the model's own coordinates.
//   OBJ: v and vn, then f v//vn (triangles) or l v (lines); OBJ keeps
//        positions and normals in lists of their own, so each list holds
//        every distinct value once, and a vertex is a v//vn pair.
//   PLY: binary little endian, float x y z nx ny nz per vertex, one vertex
//        per mesh vertex, then faces (uchar count, int indices): three
//        indices a triangle, two a segment.
//   STL: binary, each triangle with the mean of its corners' normals.
//
// Issues: OBJ's lines carry no normals (the format gives a segment none);
// STL holds triangles only, so the caller refuses a wire shape there; a
// triangle whose corner normals cancel gets a normal of NaNs in STL.

#include <string>

#include "tools/client/output_formats.h"
#include "tools/shape/shape_mesh.h"

// The bytes of `mesh` in `format` (FormatObj, FormatPly or FormatStl).
// False, with Assimp's reason, when the exporter fails.
bool assimpBytes(const ShapeMesh& mesh, OutputFormat format, std::string* bytes, std::string* why);
