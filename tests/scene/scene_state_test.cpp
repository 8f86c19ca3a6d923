/*
 * Checks the global scene record: its values at load, what each reset changes, the two control-net
 * layouts and the lookup of one coordinate in a net. The reset checks fill the record with marker
 * values, call the reset, and compare the result with the same markers edited to hold only the
 * permitted changes. The layouts are computed a second time here, in single precision, so that
 * they can be compared exactly. Since every test works on the one global record, the fixture puts
 * it back afterwards.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "scene/scene_state.h"

namespace {

// Taken during dynamic initialisation, after the record's static one and
// before any test has touched it.
const SceneState sceneAtLoad = scene;

bool sameScene(const SceneState& a, const SceneState& b)
{
    // Compares bytes, so a field needs no mention here to be covered, but 0.0f and -0.0f count as
    // different.
    return std::memcmp(&a, &b, sizeof(SceneState)) == 0;
}

void expectPoint(const Point3& point, float x, float y, float z)
{
    // Exact equality on purpose: expected values must come from the same float steps as the
    // layout. Unlike the byte comparison, this accepts -0.0f for 0.0f.
    EXPECT_EQ(point.x, x);
    EXPECT_EQ(point.y, y);
    EXPECT_EQ(point.z, z);
}

// The layouts, worked out here from their definitions.
void surfaceLayout(Point3* net)
{
    const float rowOrColumn[4] = {-3.0f, -1.0f, 1.0f, 3.0f};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            // The row i sets x and the column j sets z, with y flat at 0. Point 6 is i = 1, j = 2,
            // so it lies at (-1, 0, 1).
            net[4 * i + j] = {rowOrColumn[i], 0.0f, rowOrColumn[j]};
        }
    }
}

const float OneThirdStep = 4.0f / 3.0f - 2.0f;          // n = 1
const float TwoThirdsStep = 4.0f * 2.0f / 3.0f - 2.0f;  // n = 2

void latticeLayout(Point3* net)
{
    const float steps[4] = {-2.0f, OneThirdStep, TwoThirdsStep, 2.0f};
    for (int a = 0; a < 4; ++a) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                // x varies fastest and z slowest. Point 30 is 2 + 4 * 3 + 16 * 1, so it takes
                // steps[2] in x, steps[3] in y and steps[1] in z.
                net[16 * a + 4 * j + k] = {steps[k], steps[j], steps[a]};
            }
        }
    }
}

// A record in which every field differs from anything a reset writes, so a
// reset that touches too much or too little shows.
SceneState dirtyScene()
{
    SceneState dirty = {};
    dirty.mode = 42;
    dirty.solid = 1;
    dirty.showTorus = 0;
    dirty.showControls = 0;
    dirty.elevationDeg = 12.0f;
    dirty.azimuthDeg = 345.0f;
    dirty.amount = 0.75f;
    dirty.centre = -1.25f;
    dirty.centreSelected = 1;
    dirty.selPoint = 7;
    dirty.selCoord = 2;
    for (int p = 0; p < SurfacePointCount; ++p) {
        // The layout writes y = 0, so y = 1 here and y = 2 in the current net mark each point as
        // untouched even where x or z happens to agree. The differing y values also tell the two
        // nets apart.
        dirty.surfaceRest[p] = {0.5f * p, 1.0f, -0.5f * p};
        dirty.surfaceCurrent[p] = {0.25f * p, 2.0f, -0.25f * p};
    }
    for (int p = 0; p < LatticePointCount; ++p) {
        // Lattice layout coordinates stay within -2 to 2, so y = 3 and y = 4 cannot be mistaken
        // for laid-out points.
        dirty.latticeRest[p] = {0.125f * p, 3.0f, -0.125f * p};
        dirty.latticeCurrent[p] = {0.0625f * p, 4.0f, -0.0625f * p};
    }
    return dirty;
}

// Copies the global record before each test and restores it after, so tests can overwrite it
// freely and run in any order.
class SceneStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = scene;
    }
    void TearDown() override
    {
        scene = saved;
    }
    SceneState saved;
};

TEST_F(SceneStateTest, RecordAtLoadHasTorusAndControlsOnAndAllElseZero)
{
    SceneState expected;
    // Clears the whole object, including any padding, because the comparison looks at every byte.
    std::memset(&expected, 0, sizeof(expected));
    expected.showTorus = 1;
    expected.showControls = 1;
    EXPECT_TRUE(sameScene(sceneAtLoad, expected));
}

// One row of the reset table: the mode passed in and which optional groups of fields that mode
// resets. The view angles, control display and selection are expected to reset for every row.
struct ResetCase {
    int mode;
    bool clearsParameters;
    bool laysSurface;
    bool laysLattice;
};

// Deriving from the fixture as well as the parameter interface keeps the save and restore around
// each row.
class ResetForModeTest : public SceneStateTest, public ::testing::WithParamInterface<ResetCase> {};

TEST_P(ResetForModeTest, TouchesExactlyWhatTheModeResets)
{
    const ResetCase& c = GetParam();
    const SceneState dirty = dirtyScene();
    scene = dirty;

    // The record holds mode 42 while another mode is passed, so the test shows that the argument
    // decides what is reset and is not stored in the record.
    resetForMode(c.mode);

    SceneState expected = dirty;  // mode, solid and showTorus stay as they are
    expected.elevationDeg = 0.0f;
    expected.azimuthDeg = 0.0f;
    expected.showControls = 1;
    expected.selPoint = 0;
    expected.selCoord = 0;
    expected.centreSelected = 0;
    if (c.clearsParameters) {
        expected.amount = 0.0f;
        expected.centre = 0.0f;
    }
    if (c.laysSurface) {
        surfaceLayout(expected.surfaceRest);
        surfaceLayout(expected.surfaceCurrent);
    }
    if (c.laysLattice) {
        latticeLayout(expected.latticeRest);
        latticeLayout(expected.latticeCurrent);
    }
    EXPECT_TRUE(sameScene(scene, expected)) << "mode " << c.mode;
    // The byte comparison already covers these three fields; separate checks print the actual
    // value when one of them changes.
    EXPECT_EQ(scene.mode, 42);
    EXPECT_EQ(scene.solid, 1);
    EXPECT_EQ(scene.showTorus, 0);
}

// The five named modes each reset one group, while 7, 9 and -48 are expected to reset all three.
INSTANTIATE_TEST_SUITE_P(
    EveryKindOfMode, ResetForModeTest,
    ::testing::Values(ResetCase{ModeTaper, true, false, false},
                      ResetCase{ModeTwist, true, false, false},
                      ResetCase{ModeBend, true, false, false},
                      ResetCase{ModeSurface, false, true, false},
                      ResetCase{ModeFfd, false, false, true}, ResetCase{7, true, true, true},
                      ResetCase{9, true, true, true}, ResetCase{-48, true, true, true}),
    [](const ::testing::TestParamInfo<ResetCase>& param) {
        // Test names may not contain a minus sign, so -48 becomes Minus48.
        const int mode = param.param.mode;
        return mode < 0 ? "Minus" + std::to_string(-mode) : "Mode" + std::to_string(mode);
    });

TEST_F(SceneStateTest, FullResetResetsEverythingButModeSolidAndObject)
{
    scene = dirtyScene();
    resetSceneFully();

    SceneState expected = dirtyScene();
    expected.elevationDeg = 0.0f;
    expected.azimuthDeg = 0.0f;
    expected.amount = 0.0f;
    expected.centre = 0.0f;
    expected.showControls = 1;
    expected.selPoint = 0;
    expected.selCoord = 0;
    expected.centreSelected = 0;
    surfaceLayout(expected.surfaceRest);
    surfaceLayout(expected.surfaceCurrent);
    latticeLayout(expected.latticeRest);
    latticeLayout(expected.latticeCurrent);
    EXPECT_TRUE(sameScene(scene, expected));
}

// The full reset leaves the mode alone, so ModeTaper here also requires that the zero mode found
// at load is the taper mode.
TEST_F(SceneStateTest, FullResetFromLoadGivesTheStartState)
{
    scene = sceneAtLoad;
    resetSceneFully();
    EXPECT_EQ(scene.mode, ModeTaper);
    EXPECT_EQ(scene.solid, 0);
    EXPECT_EQ(scene.showTorus, 1);
    EXPECT_EQ(scene.showControls, 1);
    expectPoint(scene.surfaceCurrent[0], -3.0f, 0.0f, -3.0f);
    expectPoint(scene.latticeCurrent[63], 2.0f, 2.0f, 2.0f);
}

TEST_F(SceneStateTest, SurfaceLayoutCorners)
{
    scene = dirtyScene();
    initSurfacePatch();
    struct Corner {
        int point;
        float x, z;
    };
    const Corner corners[] = {
        {0, -3.0f, -3.0f}, {3, -3.0f, 3.0f}, {12, 3.0f, -3.0f}, {15, 3.0f, 3.0f}, {6, -1.0f, 1.0f}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(c.point);
        expectPoint(scene.surfaceRest[c.point], c.x, 0.0f, c.z);
        expectPoint(scene.surfaceCurrent[c.point], c.x, 0.0f, c.z);
    }
    for (int p = 0; p < SurfacePointCount; ++p) {
        EXPECT_EQ(scene.surfaceCurrent[p].y, 0.0f);
    }
    // Only the surface net is laid out.
    const SceneState dirty = dirtyScene();
    // The expected bytes come from a fresh marker record, as dirtyScene gives the same values on
    // each call.
    EXPECT_EQ(std::memcmp(scene.latticeCurrent, dirty.latticeCurrent, sizeof(dirty.latticeCurrent)),
              0);
    EXPECT_EQ(std::memcmp(scene.latticeRest, dirty.latticeRest, sizeof(dirty.latticeRest)), 0);
}

TEST_F(SceneStateTest, LatticeLayoutPoints)
{
    scene = dirtyScene();
    initLattice();
    // Four single-precision values per axis: n * 4, / 3, - 2 in float.
    EXPECT_FLOAT_EQ(OneThirdStep, static_cast<float>(-2.0 / 3.0));
    EXPECT_FLOAT_EQ(TwoThirdsStep, static_cast<float>(2.0 / 3.0));
    struct LatticePoint {
        int point;
        float x, y, z;
    };
    const LatticePoint points[] = {
        {0, -2.0f, -2.0f, -2.0f},        {1, OneThirdStep, -2.0f, -2.0f},
        {4, -2.0f, OneThirdStep, -2.0f}, {16, -2.0f, -2.0f, OneThirdStep},
        {63, 2.0f, 2.0f, 2.0f},          {2 + 4 * 3 + 16 * 1, TwoThirdsStep, 2.0f, OneThirdStep},
    };
    for (const LatticePoint& p : points) {
        SCOPED_TRACE(p.point);
        expectPoint(scene.latticeRest[p.point], p.x, p.y, p.z);
        expectPoint(scene.latticeCurrent[p.point], p.x, p.y, p.z);
    }
    const SceneState dirty = dirtyScene();
    EXPECT_EQ(std::memcmp(scene.surfaceCurrent, dirty.surfaceCurrent, sizeof(dirty.surfaceCurrent)),
              0);
    EXPECT_EQ(std::memcmp(scene.surfaceRest, dirty.surfaceRest, sizeof(dirty.surfaceRest)), 0);
}

TEST_F(SceneStateTest, NetCoordinateAddressesThePointsRunOfFloats)
{
    struct Access {
        int pointCount, point, coord;
        // Three floats per point, so the index is 3 * point + coord: point 5, coordinate 2 gives
        // 17, and point 63, coordinate 2 gives 191.
        int index;  // -1: no coordinate of that net
    };
    // Point and coordinate must each be in range by themselves. Point 0 with coordinate 3 would
    // give index 3, and point 1 with coordinate -3 index 0, both inside the net, yet both must be
    // refused.
    const Access accesses[] = {
        {16, 0, 0, 0},   {16, 5, 2, 17},      {16, 15, 2, 47}, {64, 16, 0, 48}, {64, 63, 2, 191},
        {16, 16, 0, -1}, {64, 64, 0, -1},     {16, -1, 2, -1}, {16, 0, 3, -1},  {16, 0, -1, -1},
        {64, 99, 9, -1}, {16, -528, -48, -1}, {64, 1, -3, -1}, {16, 2, 3, -1},
    };
    for (const Access& a : accesses) {
        SCOPED_TRACE(::testing::Message() << a.pointCount << " " << a.point << " " << a.coord);
        Point3* net =
            a.pointCount == LatticePointCount ? scene.latticeCurrent : scene.surfaceCurrent;
        float* found = netCoordinate(net, a.pointCount, a.point, a.coord);
        if (a.index < 0) {
            EXPECT_EQ(found, nullptr);
        } else {
            EXPECT_EQ(found, reinterpret_cast<float*>(net) + a.index);
        }
    }
}

}  // namespace
