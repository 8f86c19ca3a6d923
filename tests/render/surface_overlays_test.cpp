// The surface mode and the two control overlays as sent to OpenGL: the
// patch through the NURBS renderer and the evaluator, the points with the
// selected one marked, and the lines between current positions.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <utility>
#include <vector>

#include "render/graphics_setup.h"
#include "render/surface_overlays.h"
#include "tests/render/render_test_support.h"

namespace {

const GlCall Yellow = colourCall(1.0f, 1.0f, 0.0f);
const GlCall Blue = colourCall(0.0f, 0.0f, 1.0f);
const GlCall White = colourCall(1.0f, 1.0f, 1.0f);
const GlCall LatticeLineColour = colourCall(0.3f, 0.3f, 0.0f);

// Per point k = 4i + j: the line to the next row, then to the next column.
const std::pair<int, int> SurfaceNetLines[24] = {
    {0, 4},  {0, 1},  {1, 5},   {1, 2},   {2, 6},   {2, 3},   {3, 7},   {4, 8},
    {4, 5},  {5, 9},  {5, 6},   {6, 10},  {6, 7},   {7, 11},  {8, 12},  {8, 9},
    {9, 13}, {9, 10}, {10, 14}, {10, 11}, {11, 15}, {12, 13}, {13, 14}, {14, 15},
};

class SurfaceDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSceneFully();
        scene.mode = ModeSurface;
        scene.solid = 0;
        scene.showTorus = 1;
        glCalls.clear();
    }
};

// The whole surface overlay for the current net, with point `marked` blue
// (none when it is outside 0..15).
std::vector<GlCall> expectedSurfaceOverlay(int marked)
{
    std::vector<GlCall> calls = {glCall("glPointSize", {5.0}), glCall("glDisable", {GL_LIGHTING}),
                                 glCall("glBegin", {GL_POINTS})};
    for (int k = 0; k < SurfacePointCount; ++k) {
        calls.push_back(k == marked ? Blue : Yellow);
        calls.push_back(vertexCall(scene.surfaceCurrent[k]));
    }
    calls.push_back(glCall("glEnd"));
    calls.push_back(glCall("glBegin", {GL_LINES}));
    calls.push_back(White);
    for (const auto& line : SurfaceNetLines) {
        calls.push_back(vertexCall(scene.surfaceCurrent[line.first]));
        calls.push_back(vertexCall(scene.surfaceCurrent[line.second]));
    }
    calls.push_back(glCall("glEnd"));
    calls.push_back(glCall("glEnable", {GL_LIGHTING}));
    return calls;
}

// What the recorder copies from gluNurbsSurface: the knots twice, then the
// sixteen control points row by row.
std::vector<float> nurbsData(const Point3* net)
{
    std::vector<float> data = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1};
    for (int k = 0; k < SurfacePointCount; ++k) {
        data.insert(data.end(), {net[k].x, net[k].y, net[k].z});
    }
    return data;
}

// The index of the net point at a vertex; the net's points must be distinct.
int pointAt(const Point3* net, int count, const Point3& vertex)
{
    for (int p = 0; p < count; ++p) {
        if (net[p] == vertex) {
            return p;
        }
    }
    return -1;
}

struct MarkCase {
    int selPoint;
    int marked;  // -1: no point is blue
};

TEST_F(SurfaceDrawing, OverlayMarksExactlyTheSelectedPointOfTheNet)
{
    const MarkCase cases[] = {{5, 5},   {0, 0},   {15, 15},      {16, -1},     {99, -1},
                              {-1, -1}, {-4, -1}, {INT_MIN, -1}, {INT_MAX, -1}};
    for (const MarkCase& c : cases) {
        scene.selPoint = c.selPoint;
        EXPECT_EQ(recordCalls(drawSurfaceOverlay), expectedSurfaceOverlay(c.marked))
            << "selPoint " << c.selPoint;
    }
}

TEST_F(SurfaceDrawing, OverlayAlwaysDrawsSixteenPointsAndTwentyFourLines)
{
    scene.selPoint = 99;
    const std::vector<Batch> batches = batchesOf(recordCalls(drawSurfaceOverlay), true);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].mode, GL_POINTS);
    EXPECT_EQ(batches[0].vertices.size(), 16u);
    EXPECT_EQ(batches[1].mode, GL_LINES);
    EXPECT_EQ(batches[1].vertices.size(), 48u);
}

TEST_F(SurfaceDrawing, OverlayLinesMeetAtADisplacedPointsNewPosition)
{
    const Point3 rest = scene.surfaceRest[5];
    scene.surfaceCurrent[5] = {rest.x + 0.5f, rest.y + 0.21f, rest.z - 0.25f};
    const std::vector<GlCall> calls = recordCalls(drawSurfaceOverlay);
    EXPECT_EQ(calls, expectedSurfaceOverlay(0));

    const std::vector<Batch> batches = batchesOf(calls, true);
    ASSERT_EQ(batches.size(), 2u);
    int endsAtNewPosition = 0;
    for (const Point3& v : batches[1].vertices) {
        EXPECT_NE(v, rest);
        endsAtNewPosition += v == scene.surfaceCurrent[5] ? 1 : 0;
    }
    EXPECT_EQ(endsAtNewPosition, 4);  // to points 1, 4, 6 and 9
}

TEST_F(SurfaceDrawing, SolidPatchGoesThroughTheNurbsRenderer)
{
    scene.solid = 1;
    scene.showControls = 0;
    const std::vector<GlCall> calls = recordCalls(drawSurfaceMode);
    ASSERT_EQ(calls.size(), 8u);
    const std::vector<GlCall> setUp = {
        glCall("glUseProgram", {0}),         glCall("glEnable", {GL_LIGHTING}),
        glCall("glEnable", {GL_LIGHT0}),     glCall("glRotatef", {30, 1, 0, 0}),
        glCall("glScalef", {0.5, 0.5, 0.5}), glCall("gluBeginSurface", {}, {nurbsRenderer})};
    EXPECT_EQ(std::vector<GlCall>(calls.begin(), calls.begin() + 6), setUp);

    const GlCall& surface = calls[6];
    EXPECT_EQ(surface.name, "gluNurbsSurface");
    // s knots, t knots, s stride, t stride, s order, t order, type.
    EXPECT_EQ(surface.args, (std::vector<double>{8, 8, 12, 3, 4, 4, GL_MAP2_VERTEX_3}));
    ASSERT_EQ(surface.pointers.size(), 4u);
    EXPECT_EQ(surface.pointers[0], nurbsRenderer);
    EXPECT_EQ(surface.pointers[1], surface.pointers[2]) << "one knot array for both directions";
    EXPECT_EQ(surface.pointers[3], static_cast<const void*>(scene.surfaceCurrent));
    EXPECT_EQ(surface.data, nurbsData(scene.surfaceCurrent));

    EXPECT_EQ(calls[7], glCall("gluEndSurface", {}, {nurbsRenderer}));
}

struct NetEdit {
    int point;
    int coord;
    int code;
};

constexpr int AtRest = -1;

struct TessellatedNetCase {
    const char* label;
    int everyCoordinate;  // the code of every coordinate before the edits
    std::vector<NetEdit> edits;
    // The control points GLU must be given, as {point, coord, value} over the
    // edited net; empty: the scene's own net, by its address.
    std::vector<NetEdit> clampedTo;
};

float* coordinateOf(Point3* net, int point, int coord)
{
    return &net[point].x + coord;
}

// A net that valid codes can make reaches GLU as it is; one with a point
// beyond that box is drawn from a copy with each coordinate clamped into it,
// and only those coordinates differ from the scene's net.
TEST_F(SurfaceDrawing, SolidPatchOfAWildNetIsTessellatedClampedToTheValidBox)
{
    scene.solid = 1;
    scene.showControls = 0;
    const TessellatedNetCase cases[] = {
        {"rest", AtRest, {}, {}},
        {"every coordinate at code 0", LowestValidCode, {}, {}},
        {"every coordinate at code 999", HighestValidCode, {}, {}},
        {"the bulge of point 5 at its highest", AtRest, {{5, 1, 999}}, {}},
        {"point 0 x at code 2408 (16.09)", AtRest, {{0, 0, 2408}}, {{0, 0, 999}}},
        {"point 0 z at code 2408", HighestValidCode, {{0, 2, 2408}}, {{0, 2, 999}}},
        {"point 15 y at the lowest byte code", AtRest, {{15, 1, -19536}}, {{15, 1, 0}}},
        {"one step past either end",
         LowestValidCode,
         {{3, 0, -1}, {12, 2, 1000}, {6, 1, 999}},
         {{3, 0, 0}, {12, 2, 999}}},
    };
    for (const TessellatedNetCase& c : cases) {
        SCOPED_TRACE(c.label);
        resetSceneFully();
        scene.showControls = 0;
        for (int k = 0; k < SurfacePointCount && c.everyCoordinate != AtRest; ++k) {
            for (int coord = 0; coord < CoordinateCount; ++coord) {
                *coordinateOf(scene.surfaceCurrent, k, coord) = protocolNetCoordinate(
                    *coordinateOf(scene.surfaceRest, k, coord), c.everyCoordinate);
            }
        }
        for (const NetEdit& edit : c.edits) {
            *coordinateOf(scene.surfaceCurrent, edit.point, edit.coord) = protocolNetCoordinate(
                *coordinateOf(scene.surfaceRest, edit.point, edit.coord), edit.code);
        }
        Point3 expected[SurfacePointCount];
        std::copy(scene.surfaceCurrent, scene.surfaceCurrent + SurfacePointCount, expected);
        for (const NetEdit& clamp : c.clampedTo) {
            *coordinateOf(expected, clamp.point, clamp.coord) = protocolNetCoordinate(
                *coordinateOf(scene.surfaceRest, clamp.point, clamp.coord), clamp.code);
        }
        const std::vector<Point3> stored(scene.surfaceCurrent,
                                         scene.surfaceCurrent + SurfacePointCount);

        const std::vector<GlCall> calls = recordCalls(drawSurfaceMode);
        ASSERT_EQ(calls.size(), 8u);
        const GlCall& surface = calls[6];
        ASSERT_EQ(surface.name, "gluNurbsSurface");
        ASSERT_EQ(surface.pointers.size(), 4u);
        EXPECT_EQ(surface.pointers[3] == static_cast<const void*>(scene.surfaceCurrent),
                  c.clampedTo.empty());
        EXPECT_EQ(surface.data, nurbsData(expected));
        // What is stored stays as it came.
        EXPECT_EQ(
            std::vector<Point3>(scene.surfaceCurrent, scene.surfaceCurrent + SurfacePointCount),
            stored);
    }
}

TEST_F(SurfaceDrawing, WirePatchGoesThroughTheEvaluator)
{
    scene.solid = 0;
    scene.showControls = 0;
    const std::vector<GlCall> expected = {
        glCall("glUseProgram", {0}),
        glCall("glEnable", {GL_LIGHTING}),
        glCall("glEnable", {GL_LIGHT0}),
        glCall("glRotatef", {30, 1, 0, 0}),
        glCall("glScalef", {0.5, 0.5, 0.5}),
        glCall("glMap2f", {GL_MAP2_VERTEX_3, 0, 1, 3, 4, 0, 1, 12, 4}, {scene.surfaceCurrent}),
        glCall("glMapGrid2f", {16, 0, 1, 16, 0, 1}),
        glCall("glEvalMesh2", {GL_LINE, 0, 16, 0, 16}),
    };
    EXPECT_EQ(recordCalls(drawSurfaceMode), expected);
}

// With the controls shown the overlay comes last, and lighting is on again
// when the mode returns.
TEST_F(SurfaceDrawing, ShownControlsAddTheOverlayAfterThePatch)
{
    scene.selPoint = 5;
    for (int solid : {0, 1}) {
        scene.solid = solid;
        scene.showControls = 0;
        const std::vector<GlCall> patch = recordCalls(drawSurfaceMode);
        scene.showControls = 1;
        const std::vector<GlCall> withOverlay = recordCalls(drawSurfaceMode);
        ASSERT_GT(withOverlay.size(), patch.size());
        const std::vector<GlCall> overlay(withOverlay.begin() + patch.size(), withOverlay.end());
        EXPECT_EQ(overlay, expectedSurfaceOverlay(5)) << "solid " << solid;
        EXPECT_EQ(withOverlay.back(), glCall("glEnable", {GL_LIGHTING}));
        // The patch part is the same, knot array address aside.
        for (size_t n = 0; n < patch.size(); ++n) {
            EXPECT_EQ(withOverlay[n].name, patch[n].name);
            EXPECT_EQ(withOverlay[n].args, patch[n].args);
        }
    }
}

class LatticeOverlay : public SurfaceDrawing {
protected:
    void SetUp() override
    {
        SurfaceDrawing::SetUp();
        scene.mode = ModeFfd;
    }
};

// Everything up to the line batch, with point `marked` blue.
std::vector<GlCall> expectedLatticePoints(int marked)
{
    std::vector<GlCall> calls = {Yellow, glCall("glPointSize", {5.0}),
                                 glCall("glBegin", {GL_POINTS})};
    for (int p = 0; p < LatticePointCount; ++p) {
        if (p == marked) {
            calls.push_back(Blue);
            calls.push_back(vertexCall(scene.latticeCurrent[p]));
            calls.push_back(Yellow);
        } else {
            calls.push_back(vertexCall(scene.latticeCurrent[p]));
        }
    }
    calls.push_back(glCall("glEnd"));
    calls.push_back(LatticeLineColour);
    calls.push_back(glCall("glBegin", {GL_LINES}));
    return calls;
}

TEST_F(LatticeOverlay, MarksExactlyTheSelectedPoint)
{
    const MarkCase cases[] = {{21, 21}, {0, 0}, {63, 63}, {64, -1}, {-1, -1}, {INT_MIN, -1}};
    for (const MarkCase& c : cases) {
        scene.selPoint = c.selPoint;
        const std::vector<GlCall> calls = recordCalls(drawLatticeOverlay);
        const std::vector<GlCall> points = expectedLatticePoints(c.marked);
        ASSERT_GT(calls.size(), points.size());
        EXPECT_EQ(std::vector<GlCall>(calls.begin(), calls.begin() + points.size()), points)
            << "selPoint " << c.selPoint;
        EXPECT_EQ(calls.back(), glCall("glEnd"));
    }
}

// Lines run between lattice neighbours only, each pair once: 144 distinct
// pairs are then every pair. Per point they go along z, then y, then x.
TEST_F(LatticeOverlay, DrawsAll144NeighbourLinesInLatticeOrder)
{
    const std::vector<Batch> batches = batchesOf(recordCalls(drawLatticeOverlay), true);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertices.size(), 64u);
    ASSERT_EQ(batches[1].mode, GL_LINES);
    EXPECT_TRUE(batches[1].names == std::vector<std::string>(288, "glVertex3f"));
    ASSERT_EQ(batches[1].vertices.size(), 288u);

    std::set<std::pair<int, int>> seen;
    std::pair<int, int> previous = {-1, 0};  // (from, -step)
    for (size_t n = 0; n < 288; n += 2) {
        const int from = pointAt(scene.latticeCurrent, 64, batches[1].vertices[n]);
        const int to = pointAt(scene.latticeCurrent, 64, batches[1].vertices[n + 1]);
        ASSERT_GE(from, 0);
        const int step = to - from;
        const int ix = from % 4, iy = from / 4 % 4, iz = from / 16;
        const bool neighbour =
            (step == 1 && ix < 3) || (step == 4 && iy < 3) || (step == 16 && iz < 3);
        EXPECT_TRUE(neighbour) << "line " << from << " to " << to;
        EXPECT_TRUE(seen.insert({from, to}).second) << "line " << from << " to " << to;
        const std::pair<int, int> key = {from, -step};
        EXPECT_LT(previous, key) << "line " << from << " to " << to << " out of order";
        previous = key;
    }
    EXPECT_EQ(seen.size(), 144u);
}

TEST_F(LatticeOverlay, LinesMeetAtADisplacedPointsNewPosition)
{
    const Point3 rest = scene.latticeRest[21];
    scene.latticeCurrent[21] = {rest.x + 0.3f, rest.y - 0.4f, rest.z + 0.1f};
    const std::vector<Batch> batches = batchesOf(recordCalls(drawLatticeOverlay), true);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].vertices[21], scene.latticeCurrent[21]);
    int endsAtNewPosition = 0;
    for (const Point3& v : batches[1].vertices) {
        EXPECT_NE(v, rest);
        endsAtNewPosition += v == scene.latticeCurrent[21] ? 1 : 0;
    }
    EXPECT_EQ(endsAtNewPosition, 6);  // an inner point has a neighbour on each side
}

}  // namespace
