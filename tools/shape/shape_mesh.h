#pragma once
// A shape as the viewer draws it: triangles (a solid model, the filled
// patch) or line segments (the wire modes, as a polyline mesh), each corner
// with its position and its normal, welded so that corners with the same
// position and normal are one vertex.

#include <cstdint>
#include <vector>

struct ShapeMesh {
    // Triangles: three indices each; lines: two each.
    bool lines = false;
    // x, y, z of each vertex, and its normal (of unit length, or zero where
    // the drawing gave none).
    std::vector<float> positions;
    std::vector<float> normals;
    std::vector<std::uint32_t> indices;
};

// The mesh of `corners` corners read back from the drawing, six floats each
// (position, then normal), in groups of three (triangles) or two (lines).
// Corners equal to the float in both are welded; normals are made unit.
ShapeMesh weldCorners(const std::vector<float>& corners, bool lines);

std::size_t shapeVertexCount(const ShapeMesh& mesh);
std::size_t shapeElementCount(const ShapeMesh& mesh);
