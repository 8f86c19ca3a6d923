#include "tools/shape/shape_files.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/file_write.h"
#include "tools/shape/gltf_bytes.h"

namespace {

void putFloat(std::string* bytes, float value)
{
    char raw[4];
    std::memcpy(raw, &value, sizeof raw);
    bytes->append(raw, sizeof raw);
}

void putUint32(std::string* bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes->push_back(static_cast<char>((value >> shift) & 0xff));
    }
}

void putUint16(std::string* bytes, std::uint16_t value)
{
    bytes->push_back(static_cast<char>(value & 0xff));
    bytes->push_back(static_cast<char>(value >> 8));
}

std::string number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

}  // namespace

std::string objText(const ShapeMesh& mesh)
{
    std::string text = "# Plasticarium: the model as the viewer draws it\n";
    const std::size_t vertices = shapeVertexCount(mesh);
    for (std::size_t v = 0; v < vertices; ++v) {
        text += "v " + number(mesh.positions[3 * v]) + " " + number(mesh.positions[3 * v + 1]) +
                " " + number(mesh.positions[3 * v + 2]) + "\n";
    }
    for (std::size_t v = 0; v < vertices; ++v) {
        text += "vn " + number(mesh.normals[3 * v]) + " " + number(mesh.normals[3 * v + 1]) + " " +
                number(mesh.normals[3 * v + 2]) + "\n";
    }
    const std::size_t corners = mesh.lines ? 2 : 3;
    for (std::size_t at = 0; at + corners <= mesh.indices.size(); at += corners) {
        text += mesh.lines ? "l" : "f";
        for (std::size_t c = 0; c < corners; ++c) {
            const std::string index = std::to_string(mesh.indices[at + c] + 1);
            text += " " + index + (mesh.lines ? "" : "//" + index);
        }
        text += "\n";
    }
    return text;
}

std::string plyBytes(const ShapeMesh& mesh)
{
    const std::size_t vertices = shapeVertexCount(mesh);
    std::string bytes = "ply\nformat binary_little_endian 1.0\n"
                        "comment Plasticarium: the model as the viewer draws it\n"
                        "element vertex " +
                        std::to_string(vertices) +
                        "\nproperty float x\nproperty float y\nproperty float z\n"
                        "property float nx\nproperty float ny\nproperty float nz\n";
    if (mesh.lines) {
        bytes += "element edge " + std::to_string(shapeElementCount(mesh)) +
                 "\nproperty uint vertex1\nproperty uint vertex2\n";
    } else {
        bytes += "element face " + std::to_string(shapeElementCount(mesh)) +
                 "\nproperty list uchar uint vertex_indices\n";
    }
    bytes += "end_header\n";
    for (std::size_t v = 0; v < vertices; ++v) {
        for (int c = 0; c < 3; ++c) {
            putFloat(&bytes, mesh.positions[3 * v + c]);
        }
        for (int c = 0; c < 3; ++c) {
            putFloat(&bytes, mesh.normals[3 * v + c]);
        }
    }
    const std::size_t corners = mesh.lines ? 2 : 3;
    for (std::size_t at = 0; at + corners <= mesh.indices.size(); at += corners) {
        if (!mesh.lines) {
            bytes.push_back(3);
        }
        for (std::size_t c = 0; c < corners; ++c) {
            putUint32(&bytes, mesh.indices[at + c]);
        }
    }
    return bytes;
}

std::string stlBytes(const ShapeMesh& mesh)
{
    std::string bytes = "Plasticarium: the model as the viewer draws it";
    bytes.resize(80, ' ');
    putUint32(&bytes, static_cast<std::uint32_t>(shapeElementCount(mesh)));
    for (std::size_t at = 0; at + 3 <= mesh.indices.size(); at += 3) {
        float normal[3] = {0.0f, 0.0f, 0.0f};
        for (std::size_t c = 0; c < 3; ++c) {
            for (int axis = 0; axis < 3; ++axis) {
                normal[axis] += mesh.normals[3 * mesh.indices[at + c] + axis];
            }
        }
        const float length =
            std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
        for (float part : normal) {
            putFloat(&bytes, length > 0.0f ? part / length : 0.0f);
        }
        for (std::size_t c = 0; c < 3; ++c) {
            for (int axis = 0; axis < 3; ++axis) {
                putFloat(&bytes, mesh.positions[3 * mesh.indices[at + c] + axis]);
            }
        }
        putUint16(&bytes, 0);
    }
    return bytes;
}

bool writeShapeFile(const std::string& path, OutputFormat format, const ShapeMesh& mesh,
                    std::string* why)
{
    if (mesh.indices.empty()) {
        *why = "cannot write " + path + ": the viewer draws no model in this mode";
        return false;
    }
    std::string bytes;
    switch (format) {
    case FormatObj:
        bytes = objText(mesh);
        break;
    case FormatPly:
        bytes = plyBytes(mesh);
        break;
    case FormatStl:
        if (mesh.lines) {
            *why = "cannot write " + path +
                   ": an STL file holds triangles, and the wire model "
                   "is lines (write .obj, .ply or .glb, or show it solid)";
            return false;
        }
        bytes = stlBytes(mesh);
        break;
    case FormatGlb:
        if (!glbBytes(mesh, &bytes, why)) {
            *why = "cannot write " + path + ": " + *why;
            return false;
        }
        break;
    default:
        *why = outputProblem(OutputShape, path);
        return false;
    }
    return writeWholeFile(path, bytes, NewFileShared, why);
}
