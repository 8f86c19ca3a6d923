#pragma once
// A shape as binary glTF (.glb), made by tinygltf: one mesh of POSITION,
// NORMAL and 32-bit indices, as TRIANGLES or LINES, in one node of one
// scene.

#include <string>

#include "tools/shape/shape_mesh.h"

bool glbBytes(const ShapeMesh& mesh, std::string* bytes, std::string* why);
