/*
 * Turns a flat run of corners into an indexed mesh, keeping vertices in the order they are first
 * met. Each corner adds exactly one index, new or repeated, so the groups of two or three stay as
 * they came.
 */
#include "tools/shape/shape_mesh.h"

#include <cmath>
#include <cstring>
#include <map>
#include <utility>

namespace {

constexpr int FloatsPerCorner = 6;

// The six floats by their bits, so that -0 and 0 and every NaN keep apart
// as the drawing had them.
using CornerKey = std::pair<std::pair<std::uint64_t, std::uint64_t>, std::uint64_t>;

// `a` fills the upper 32 bits and `b` the lower, so no two different pairs share a key.
std::uint64_t twoFloats(float a, float b)
{
    std::uint32_t bitsA = 0;
    std::uint32_t bitsB = 0;
    std::memcpy(&bitsA, &a, sizeof bitsA);
    std::memcpy(&bitsB, &b, sizeof bitsB);
    return static_cast<std::uint64_t>(bitsA) << 32 | bitsB;
}

}  // namespace

ShapeMesh weldCorners(const std::vector<float>& corners, bool lines)
{
    ShapeMesh mesh;
    mesh.lines = lines;
    std::map<CornerKey, std::uint32_t> seen;
    // Floats short of a whole corner at the end are dropped: 13 floats give 2 corners.
    const std::size_t count = corners.size() / FloatsPerCorner;
    for (std::size_t at = 0; at < count; ++at) {
        const float* c = corners.data() + at * FloatsPerCorner;
        float normal[3] = {c[3], c[4], c[5]};
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        // A normal of (0, 0, 2) becomes (0, 0, 1); one of zero or non-finite length is kept as it
        // is. This comes before the key, so corners whose normals differ only in length can still
        // weld.
        if (length > 0.0f && std::isfinite(length)) {
            for (float& part : normal) {
                part /= length;
            }
        }
        const CornerKey key{{twoFloats(c[0], c[1]), twoFloats(c[2], normal[0])},
                            twoFloats(normal[1], normal[2])};
        const auto found = seen.find(key);
        if (found != seen.end()) {
            mesh.indices.push_back(found->second);
            continue;
        }
        const auto index = static_cast<std::uint32_t>(mesh.positions.size() / 3);
        seen.emplace(key, index);
        mesh.positions.insert(mesh.positions.end(), c, c + 3);
        mesh.normals.insert(mesh.normals.end(), normal, normal + 3);
        mesh.indices.push_back(index);
    }
    return mesh;
}

std::size_t shapeVertexCount(const ShapeMesh& mesh)
{
    return mesh.positions.size() / 3;
}

// Twelve indices are 6 segments or 4 triangles.
std::size_t shapeElementCount(const ShapeMesh& mesh)
{
    return mesh.indices.size() / (mesh.lines ? 2 : 3);
}
