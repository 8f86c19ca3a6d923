// The shape's logic without OpenGL: corners welded into a mesh, each format's
// bytes read back by readers of the test's own, the refusals, and the scene the exporter draws,
// which must be the viewer's own for the same messages, float for float.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"
#include "tools/client/script.h"
#include "tools/shape/assimp_bytes.h"
#include "tools/shape/gltf_bytes.h"
#include "tools/shape/shape_files.h"
#include "tools/shape/shape_mesh.h"
#include "tools/shape/shape_scene.h"

namespace {

// Two triangles sharing an edge, one corner's normal not of unit length.
std::vector<float> square()
{
    return {0, 0, 0, 0, 0, 2, 1, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1,
            0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1, 0, 1, 0, 0, 0, 1};
}

TEST(ShapeMesh, CornersAlikeAreOneVertexAndNormalsUnit)
{
    const ShapeMesh mesh = weldCorners(square(), false);
    EXPECT_EQ(shapeVertexCount(mesh), 4u);
    EXPECT_EQ(shapeElementCount(mesh), 2u);
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_FLOAT_EQ(mesh.normals[2], 1.0f);
    // The same position with another normal is another vertex.
    std::vector<float> corners = square();
    corners[6 * 3 + 3] = 1;
    EXPECT_EQ(shapeVertexCount(weldCorners(corners, false)), 5u);
    // Lines are pairs.
    const ShapeMesh lines = weldCorners(square(), true);
    EXPECT_TRUE(lines.lines);
    EXPECT_EQ(shapeElementCount(lines), 3u);
}

// Two triangles folded along a shared edge, as the cube's faces meet: the
// edge's corners have the same positions with other normals, so they are
// other vertices. Coordinates that no short decimal holds, and one normal
// not of unit length.
std::vector<float> fold()
{
    const float third = 1.0f / 3.0f;
    return {0.1f, 0, 0, 0, 0,     2,    1, 0, 0,     0, 0,     1,    1, 1, third, 0, 0,     1,
            0.1f, 0, 0, 0, -0.6f, 0.8f, 1, 1, third, 0, -0.6f, 0.8f, 0, 1, 1,     0, -0.6f, 0.8f};
}

// A file read back on its own, not by the library that wrote it: each
// element's corners (position, and normal where the format gives one per
// corner) in order, the facet normals of STL, and the count of vertices as
// the format holds them.
struct ReadBack {
    bool lines = false;
    std::vector<std::vector<float>> corners;
    std::vector<std::vector<float>> facetNormals;
    std::size_t vertices = 0;
};

float floatAt(const std::string& bytes, std::size_t at)
{
    float value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// OBJ: v and vn lists, then f v//vn (a vertex is a pair) or l v.
bool readObj(const std::string& text, ReadBack* read)
{
    std::vector<std::vector<float>> positions;
    std::vector<std::vector<float>> normals;
    std::set<std::pair<long, long>> pairs;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "v" || kind == "vn") {
            std::vector<float> xyz(3);
            if (!(words >> xyz[0] >> xyz[1] >> xyz[2])) {
                return false;
            }
            (kind == "v" ? positions : normals).push_back(xyz);
        } else if (kind == "f" || kind == "l") {
            read->lines = kind == "l";
            std::string corner;
            while (words >> corner) {
                char* rest = nullptr;
                const long v = std::strtol(corner.c_str(), &rest, 10);
                long n = 0;
                if (!read->lines) {
                    if (std::strncmp(rest, "//", 2) != 0) {
                        return false;
                    }
                    n = std::strtol(rest + 2, &rest, 10);
                }
                if (*rest != '\0' || v < 1 || v > static_cast<long>(positions.size()) || n < 0 ||
                    n > static_cast<long>(normals.size()) || (!read->lines && n == 0)) {
                    return false;
                }
                std::vector<float> c = positions[v - 1];
                if (!read->lines) {
                    c.insert(c.end(), normals[n - 1].begin(), normals[n - 1].end());
                }
                read->corners.push_back(c);
                pairs.emplace(v, n);
            }
        }
    }
    read->vertices = pairs.size();
    return true;
}

// Binary little-endian PLY: float x y z nx ny nz, then faces of a uchar
// count and int indices.
bool readPly(const std::string& bytes, ReadBack* read)
{
    const std::size_t end = bytes.find("end_header\n");
    if (bytes.compare(0, 36, "ply\nformat binary_little_endian 1.0\n") != 0 ||
        end == std::string::npos) {
        return false;
    }
    std::istringstream header(bytes.substr(0, end));
    std::string line;
    std::string properties;
    std::size_t faces = 0;
    while (std::getline(header, line)) {
        std::sscanf(line.c_str(), "element vertex %zu", &read->vertices);
        std::sscanf(line.c_str(), "element face %zu", &faces);
        if (line.rfind("property ", 0) == 0) {
            properties += line.substr(9) + ";";
        }
    }
    if (properties != "float x;float y;float z;float nx;float ny;float nz;"
                      "list uchar int vertex_index;") {
        return false;
    }
    std::size_t at = end + 11;
    const std::size_t body = at;
    at += read->vertices * 24;
    for (std::size_t f = 0; f < faces; ++f) {
        if (at >= bytes.size()) {
            return false;
        }
        const auto count = static_cast<unsigned char>(bytes[at++]);
        read->lines = count == 2;
        for (unsigned c = 0; c < count; ++c) {
            std::int32_t index = 0;
            if (at + 4 > bytes.size()) {
                return false;
            }
            std::memcpy(&index, bytes.data() + at, 4);
            at += 4;
            if (index < 0 || static_cast<std::size_t>(index) >= read->vertices) {
                return false;
            }
            std::vector<float> corner;
            for (int k = 0; k < 6; ++k) {
                corner.push_back(floatAt(bytes, body + 24 * index + 4 * k));
            }
            read->corners.push_back(corner);
        }
    }
    return at == bytes.size();
}

// Binary STL: 80 bytes, a count, then per triangle a normal, three corners
// and two bytes.
bool readStl(const std::string& bytes, ReadBack* read)
{
    std::uint32_t triangles = 0;
    if (bytes.size() < 84) {
        return false;
    }
    std::memcpy(&triangles, bytes.data() + 80, 4);
    if (bytes.size() != 84 + 50 * static_cast<std::size_t>(triangles)) {
        return false;
    }
    for (std::size_t t = 0; t < triangles; ++t) {
        const std::size_t at = 84 + 50 * t;
        read->facetNormals.push_back(
            {floatAt(bytes, at), floatAt(bytes, at + 4), floatAt(bytes, at + 8)});
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t corner = at + 12 + 12 * c;
            read->corners.push_back(
                {floatAt(bytes, corner), floatAt(bytes, corner + 4), floatAt(bytes, corner + 8)});
        }
    }
    return true;
}

// The corners of `mesh` in order, with their normals or without.
std::vector<std::vector<float>> cornersOf(const ShapeMesh& mesh, bool withNormals)
{
    std::vector<std::vector<float>> corners;
    for (std::uint32_t index : mesh.indices) {
        std::vector<float> c(mesh.positions.begin() + 3 * index,
                             mesh.positions.begin() + 3 * index + 3);
        if (withNormals) {
            c.insert(c.end(), mesh.normals.begin() + 3 * index,
                     mesh.normals.begin() + 3 * index + 3);
        }
        corners.push_back(c);
    }
    return corners;
}

TEST(ShapeFiles, EachFormatReadsBackAsTheMesh)
{
    const ShapeMesh solid = weldCorners(fold(), false);
    const ShapeMesh wire = weldCorners(fold(), true);
    ASSERT_EQ(shapeVertexCount(solid), 6u);
    ASSERT_EQ(shapeVertexCount(wire), 6u);
    const struct {
        const char* name;
        OutputFormat format;
        const ShapeMesh& mesh;
        bool (*reader)(const std::string&, ReadBack*);
        // What the format holds of each corner, and its count of vertices:
        // OBJ's lines have positions alone, four of them distinct.
        bool normals;
        std::size_t vertices;
    } cases[] = {
        {"OBJ triangles", FormatObj, solid, readObj, true, 6},
        {"OBJ lines", FormatObj, wire, readObj, false, 4},
        {"PLY triangles", FormatPly, solid, readPly, true, 6},
        {"PLY lines", FormatPly, wire, readPly, true, 6},
        {"STL triangles", FormatStl, solid, readStl, false, 0},
    };
    for (const auto& row : cases) {
        const std::string name = row.name;
        std::string bytes;
        std::string why;
        ASSERT_TRUE(assimpBytes(row.mesh, row.format, &bytes, &why)) << name << ": " << why;
        ReadBack read;
        ASSERT_TRUE(row.reader(bytes, &read)) << name << ":\n" << bytes.substr(0, 400);
        EXPECT_EQ(read.corners, cornersOf(row.mesh, row.normals)) << name;
        EXPECT_EQ(read.vertices, row.vertices) << name;
        if (row.format != FormatStl) {
            EXPECT_EQ(read.lines, row.mesh.lines) << name;
        }
        // STL's facets: the mean of the corners' normals, made unit.
        for (std::size_t t = 0; t < read.facetNormals.size(); ++t) {
            float mean[3] = {0, 0, 0};
            for (std::size_t c = 0; c < 3; ++c) {
                for (std::size_t axis = 0; axis < 3; ++axis) {
                    mean[axis] += row.mesh.normals[3 * row.mesh.indices[3 * t + c] + axis];
                }
            }
            const float length =
                std::sqrt(mean[0] * mean[0] + mean[1] * mean[1] + mean[2] * mean[2]);
            for (std::size_t axis = 0; axis < 3; ++axis) {
                EXPECT_NEAR(read.facetNormals[t][axis], mean[axis] / length, 1e-6) << name;
            }
        }
    }
    // glTF: tinygltf's binary form, with its attributes and line mode.
    std::string glb;
    std::string why;
    ASSERT_TRUE(glbBytes(solid, &glb, &why)) << why;
    EXPECT_EQ(glb.compare(0, 4, "glTF"), 0);
    EXPECT_NE(glb.find("\"POSITION\""), std::string::npos);
    EXPECT_NE(glb.find("\"NORMAL\""), std::string::npos);
    ASSERT_TRUE(glbBytes(wire, &glb, &why)) << why;
    EXPECT_NE(glb.find("\"mode\":1"), std::string::npos);
}

// How each system names a folder that is not there.
#ifdef _WIN32
constexpr const char* MissingFolder = "Path not found";
#else
constexpr const char* MissingFolder = "No such file or directory";
#endif

TEST(ShapeFiles, WhatCannotBeWrittenIsNamedAndLeavesNothing)
{
    const ShapeMesh lines = weldCorners(square(), true);
    const std::string folder = testing::TempDir();
    const struct {
        std::string path;
        OutputFormat format;
        ShapeMesh mesh;
        const char* why;
    } cases[] = {
        {folder + "wire.stl", FormatStl, lines, "an STL file holds triangles"},
        {folder + "none.obj", FormatObj, ShapeMesh(), "draws no model"},
        {folder + "missing/s.obj", FormatObj, weldCorners(square(), false), MissingFolder},
    };
    for (const auto& row : cases) {
        std::string why;
        EXPECT_FALSE(writeShapeFile(row.path, row.format, row.mesh, &why)) << row.path;
        EXPECT_NE(why.find(row.why), std::string::npos) << why;
        EXPECT_EQ(std::fopen(row.path.c_str(), "rb"), nullptr) << row.path;
    }
}

void deliver(const std::string& messages)
{
    for (size_t at = 0; at + 4 <= messages.size(); at += 4) {
        unsigned char buffer[5] = {0, 0, 0, 0, 0};
        std::memcpy(buffer, messages.data() + at, 4);
        handleControlMessage(buffer);
    }
}

void noReply(const char*, int)
{
}

TEST(ShapeScene, TheSceneIsTheViewersForTheSameMessages)
{
    replySender = noReply;
    const char* const scripts[] = {
        "0000"
        "1000"
        "6900"
        "S000"
        "6300"
        "3045"
        "4090",
        "0100"
        "2000"
        "6777",
        "0200"
        "5000"
        "6999"
        "S000"
        "6001",
        "0300"
        "S052"
        "6800"
        "S151"
        "6123"
        "3030",
        "0400"
        "1000"
        "S631"
        "6900"
        "S000"
        "6050"
        "S212"
        "6999",
    };
    for (const char* messages : scripts) {
        // A fresh viewer, as the model starts.
        scene = SceneState{};
        scene.showTorus = 1;
        scene.showControls = 1;
        resetSceneFully();
        ViewerModel model;
        for (size_t at = 0; at + 4 <= std::strlen(messages); at += 4)
            followMessage(&model, std::string(messages + at, 4));
        deliver(messages);
        const SceneState viewer = scene;
        sceneFromModel(model);
        EXPECT_EQ(scene.mode, viewer.mode) << messages;
        EXPECT_EQ(scene.solid, viewer.solid) << messages;
        EXPECT_EQ(scene.showTorus, viewer.showTorus) << messages;
        EXPECT_EQ(scene.showControls, viewer.showControls) << messages;
        EXPECT_EQ(scene.elevationDeg, viewer.elevationDeg) << messages;
        EXPECT_EQ(scene.azimuthDeg, viewer.azimuthDeg) << messages;
        EXPECT_EQ(scene.amount, viewer.amount) << messages;
        EXPECT_EQ(scene.centre, viewer.centre) << messages;
        EXPECT_EQ(
            std::memcmp(scene.surfaceCurrent, viewer.surfaceCurrent, sizeof viewer.surfaceCurrent),
            0)
            << messages;
        EXPECT_EQ(
            std::memcmp(scene.latticeCurrent, viewer.latticeCurrent, sizeof viewer.latticeCurrent),
            0)
            << messages;
    }
    replySender = sendReplyOnControlSocket;
}

}  // namespace
