// The shape's logic without OpenGL: corners welded into a mesh, each format's
// bytes read back, the refusals, and the scene the exporter draws, which
// must be the viewer's own for the same messages, float for float.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"
#include "tools/client/script.h"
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

TEST(ShapeFiles, EachFormatReadsBack)
{
    const ShapeMesh mesh = weldCorners(square(), false);
    const std::string obj = objText(mesh);
    EXPECT_NE(obj.find("\nv 1 1 0\n"), std::string::npos);
    EXPECT_NE(obj.find("\nvn 0 0 1\n"), std::string::npos);
    EXPECT_NE(obj.find("\nf 1//1 3//3 4//4\n"), std::string::npos);
    const std::string ply = plyBytes(mesh);
    EXPECT_NE(ply.find("element vertex 4\n"), std::string::npos);
    EXPECT_NE(ply.find("element face 2\n"), std::string::npos);
    const size_t body = ply.find("end_header\n") + 11;
    EXPECT_EQ(ply.size() - body, 4 * 24 + 2 * 13u);
    float second[6];
    std::memcpy(second, ply.data() + body + 24, sizeof second);
    EXPECT_EQ(second[0], 1.0f);
    const std::string stl = stlBytes(mesh);
    std::uint32_t triangles = 0;
    std::memcpy(&triangles, stl.data() + 80, 4);
    EXPECT_EQ(triangles, 2u);
    EXPECT_EQ(stl.size(), 84 + 2 * 50u);
    std::string glb;
    std::string why;
    ASSERT_TRUE(glbBytes(mesh, &glb, &why)) << why;
    EXPECT_EQ(glb.compare(0, 4, "glTF"), 0);
    EXPECT_NE(glb.find("\"POSITION\""), std::string::npos);
    EXPECT_NE(glb.find("\"NORMAL\""), std::string::npos);
    // Lines: OBJ's l, PLY's edges, glTF's mode 1.
    const ShapeMesh lines = weldCorners(square(), true);
    EXPECT_NE(objText(lines).find("\nl 1 2\n"), std::string::npos);
    EXPECT_NE(plyBytes(lines).find("element edge 3\n"), std::string::npos);
    ASSERT_TRUE(glbBytes(lines, &glb, &why)) << why;
    EXPECT_NE(glb.find("\"mode\":1"), std::string::npos);
}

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
        {folder + "missing/s.obj", FormatObj, weldCorners(square(), false),
         "No such file or directory"},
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
