// The display and reshape callbacks as sent to OpenGL: camera, dispatch by
// mode, the uniforms of each deformation kind, the model choice, the
// projection.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/cube_meshes.h"
#include "render/frame_rendering.h"
#include "render/surface_overlays.h"
#include "tests/render/render_test_support.h"

namespace {

// Matching is exact, so these numbers must be the very values the drawing code passes; the radii
// stay doubles all the way through the recorder and meet no rounding.
const GlCall WireTorus = glCall("glutWireTorus", {0.3, 1.7, 40, 40});

class FrameDrawing : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The scene is global and outlives a test, so it is reset before the few fields these
        // tests lean on are set. The order matters, since a later reset could undo them.
        resetSceneFully();
        scene.mode = ModeTaper;
        scene.solid = 0;
        scene.showTorus = 1;
        // Drops whatever was recorded before the test body starts, including by the reset above.
        glCalls.clear();
    }
};

// The calls of one frame between the camera set-up and the swap.
std::vector<GlCall> modeCallsOf(const std::vector<GlCall>& frame)
{
    // Six is the fixed part of a frame: clear, load identity, look-at and rotate in front, swap
    // and redisplay behind. A frame of exactly six therefore gives an empty list.
    EXPECT_GE(frame.size(), 6u);
    // EXPECT_GE reports a short frame but carries on, so this return is what keeps the range below
    // valid. With five calls, begin + 4 would lie past end - 2.
    if (frame.size() < 6) {
        return {};
    }
    return std::vector<GlCall>(frame.begin() + 4, frame.end() - 2);
}

// One elevation in degrees with the eye it should give on a circle of radius 7 in the plane x = 0,
// and the y component of the up vector.
struct CameraCase {
    float elevation;
    double eyeY, eyeZ;  // to five decimals
    double up;
};

TEST_F(FrameDrawing, CameraCirclesTheOriginWithTheUpSignOfTheRawElevation)
{
    // The pairs 90/91 and 270/271 bracket the two places where the up sign changes. The boundary
    // values differ: 90 still gives 1, while 270 still gives -1.
    const CameraCase cases[] = {
        {0, 0, 7, 1},
        {90, 7, 0, 1},
        {91, 6.9989339, -0.1221668, -1},
        {180, 0, -7, -1},
        {270, -7, 0, -1},
        {271, -6.9989339, 0.1221668, 1},
        {140, 4.4995132, -5.3623111, -1},
        // Not reduced by whole turns: where 140 puts the eye, but upright.
        {500, 4.4995132, -5.3623111, 1},
    };
    // A mode that draws nothing, which leaves just the six fixed calls, so each can be checked by
    // its index.
    scene.mode = 7;
    // 37.5 has an exact float form, so the recorded angle can be compared with the double literal
    // for equality.
    scene.azimuthDeg = 37.5f;
    for (const CameraCase& c : cases) {
        SCOPED_TRACE(c.elevation);
        scene.elevationDeg = c.elevation;
        const std::vector<GlCall> frame = recordCalls(displayFrame);
        ASSERT_EQ(frame.size(), 6u);
        EXPECT_EQ(frame[0], glCall("glClear", {GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT}));
        EXPECT_EQ(frame[1], glCall("glLoadIdentity"));
        const GlCall& look = frame[2];
        ASSERT_EQ(look.name, "gluLookAt");
        ASSERT_EQ(look.args.size(), 9u);
        EXPECT_EQ(look.args[0], 0.0);
        // The table values were worked out apart from the formula and are rounded, hence the
        // looser tolerance here. The check against the formula further down is far tighter.
        EXPECT_NEAR(look.args[1], c.eyeY, 1e-6);
        EXPECT_NEAR(look.args[2], c.eyeZ, 1e-6);
        // pi is taken to twelve decimals: at 180 degrees that leaves the eye
        // 5.5e-12 above the axis, which the full value would not.
        const double theta = double(c.elevation) * 3.141592653589 / 180.0;
        // A tolerance of 1e-14 also demands that the eye be computed in double precision; a float
        // sine times 7 would generally miss by about 1e-7.
        EXPECT_NEAR(look.args[1], 7.0 * std::sin(theta), 1e-14);
        EXPECT_NEAR(look.args[2], 7.0 * std::cos(theta), 1e-14);
        // The remaining six arguments are the point looked at, which is the origin, and the up
        // vector (0, up, 0).
        EXPECT_EQ(std::vector<double>(look.args.begin() + 3, look.args.end()),
                  (std::vector<double>{0, 0, 0, 0, c.up, 0}));
        EXPECT_EQ(frame[3], glCall("glRotatef", {37.5, 0, 1, 0}));
        EXPECT_EQ(frame[4], glCall("glutSwapBuffers"));
        EXPECT_EQ(frame[5], glCall("glutPostRedisplay"));
    }
}

// Checks the dispatch alone: each mode function is recorded by itself, and the frame must contain
// the same calls between its fixed ones. What those calls should be is left to the tests that
// follow.
TEST_F(FrameDrawing, EachModeDrawsItsOwnKindAndAnyOtherValueNothing)
{
    struct DispatchCase {
        int mode;
        void (*draw)();  // null: the frame draws nothing
    };
    const DispatchCase cases[] = {
        {ModeTaper, drawTaperMode},
        {ModeTwist, drawTwistMode},
        {ModeBend, drawBendMode},
        {ModeSurface, drawSurfaceMode},
        {ModeFfd, drawFfdMode},
        {5, nullptr},
        {7, nullptr},
        {-1, nullptr},
    };
    // Set before the loop so that the direct call and the frame see the same parameters.
    scene.amount = 0.25f;
    scene.centre = -0.5f;
    for (const DispatchCase& c : cases) {
        SCOPED_TRACE(c.mode);
        scene.mode = c.mode;
        const std::vector<GlCall> expected = c.draw ? recordCalls(c.draw) : std::vector<GlCall>();
        // Without this, a mode function that drew nothing would match a frame that also drew
        // nothing, and the case would prove nothing.
        if (c.draw) {
            ASSERT_FALSE(expected.empty());
        }
        const std::vector<GlCall> frame = recordCalls(displayFrame);
        EXPECT_EQ(modeCallsOf(frame), expected);
        // The helper above only reports a short frame, so the size is asserted again before
        // indexing from the end, where size() - 2 would wrap round.
        ASSERT_GE(frame.size(), 2u);
        EXPECT_EQ(frame[frame.size() - 2], glCall("glutSwapBuffers"));
        EXPECT_EQ(frame.back(), glCall("glutPostRedisplay"));
    }
}

TEST_F(FrameDrawing, EachDeformationKindUploadsItsParametersToItsProgram)
{
    using namespace recorded;
    // 0.37 has no exact float form, so the expected lists below also write 0.37f; the double 0.37
    // would not compare equal.
    scene.amount = 0.37f;
    scene.centre = -1.25f;
    // Keeps the control overlay out of the free-form case, so its list can be written out in full.
    scene.showControls = 0;
    struct UploadCase {
        const char* what;
        void (*draw)();
        std::vector<GlCall> expected;
    };
    // The lists are compared in order, which also checks that the program is bound before its
    // uniforms are set: glUniform calls act on the program in use. The lattice is matched by
    // address, so its 64 points are not compared by value.
    const UploadCase cases[] = {
        {"taper",
         drawTaperMode,
         {glCall("glDisable", {GL_LIGHTING}), glCall("glUseProgram", {TaperProgram}),
          glCall("glUniform1f", {LocTaper, 0.37f}), glCall("glUniform1f", {LocTaperCen, -1.25f}),
          WireTorus}},
        {"twist, which has no centre",
         drawTwistMode,
         {glCall("glDisable", {GL_LIGHTING}), glCall("glUseProgram", {TwistProgram}),
          glCall("glUniform1f", {LocTwistAngle, 0.37f}), WireTorus}},
        {"bend",
         drawBendMode,
         {glCall("glDisable", {GL_LIGHTING}), glCall("glUseProgram", {BendProgram}),
          glCall("glUniform1f", {LocBendRate, 0.37f}), glCall("glUniform1f", {LocBendCen, -1.25f}),
          WireTorus}},
        {"free-form, controls hidden",
         drawFfdMode,
         {glCall("glDisable", {GL_LIGHTING}), glCall("glUseProgram", {FfdProgram}),
          glCall("glUniform3fv", {LocCLpoints, 64}, {scene.latticeCurrent}),
          glCall("glUniform3f", {LocCoordRange, 4, 4, 4}), WireTorus}},
    };
    for (const UploadCase& c : cases) {
        EXPECT_EQ(recordCalls(c.draw), c.expected) << c.what;
    }
}

TEST_F(FrameDrawing, FreeFormOverlayIsDrawnUnboundAndTheProgramBoundAgain)
{
    using namespace recorded;
    scene.mode = ModeFfd;
    scene.showControls = 1;
    // Chosen before either recording, because the overlay recorded alone and the one inside the
    // frame must come from the same scene.
    scene.selPoint = 21;
    const std::vector<GlCall> overlay = recordCalls(drawLatticeOverlay);
    std::vector<GlCall> expected = {
        glCall("glDisable", {GL_LIGHTING}),
        glCall("glUseProgram", {FfdProgram}),
        glCall("glUniform3fv", {LocCLpoints, 64}, {scene.latticeCurrent}),
        glCall("glUniform3f", {LocCoordRange, 4, 4, 4}),
        WireTorus,
        glCall("glUseProgram", {0})};
    // The overlay belongs between unbinding with program 0 and binding the free-form program
    // again, so it is spliced in at that point.
    expected.insert(expected.end(), overlay.begin(), overlay.end());
    expected.push_back(glCall("glUseProgram", {FfdProgram}));
    EXPECT_EQ(modeCallsOf(recordCalls(displayFrame)), expected);
}

TEST_F(FrameDrawing, ModelIsTheTorusOrTheCubeSolidOrWire)
{
    struct ModelCase {
        int showTorus, solid;
        std::vector<GlCall> expected;
    };
    // The values -3 and 2 show that the flags are tested for being nonzero, not for being 1. The
    // cube lists are recorded while this table is built, from direct calls with edge 2.4.
    const ModelCase cases[] = {
        {1, 1, {glCall("glutSolidTorus", {0.3, 1.7, 100, 100})}},
        {1, 0, {WireTorus}},
        {-3, 2, {glCall("glutSolidTorus", {0.3, 1.7, 100, 100})}},
        {0, 1, recordCalls([] { drawSolidCube(2.4f); })},
        {0, 0, recordCalls([] { drawWireCube(2.4f); })},
    };
    for (const ModelCase& c : cases) {
        scene.showTorus = c.showTorus;
        scene.solid = c.solid;
        ASSERT_FALSE(c.expected.empty());
        EXPECT_EQ(recordCalls(drawModel), c.expected)
            << "showTorus " << c.showTorus << ", solid " << c.solid;
    }
}

TEST(WindowReshape, SetsViewportAndPerspectiveWithZeroSizesTakenAsOne)
{
    struct ReshapeCase {
        int width, height;
        int viewWidth, viewHeight;
        float aspect;
    };
    // The aspect is a single-precision quotient.
    ASSERT_NE(double(600.0f / 360.0f), 600.0 / 360.0);
    // A zero is replaced before the division, so 800 x 0 gives 800 / 1 and 0 x 360 gives 1 / 360.
    const ReshapeCase cases[] = {
        {600, 360, 600, 360, 600.0f / 360.0f}, {0, 0, 1, 1, 1.0f}, {800, 0, 800, 1, 800.0f},
        {0, 360, 1, 360, 1.0f / 360.0f},       {1, 1, 1, 1, 1.0f},
    };
    for (const ReshapeCase& c : cases) {
        // The projection matrix must be selected before it is loaded, and modelview selected again
        // at the end: the display callback calls glLoadIdentity without choosing a matrix first.
        const std::vector<GlCall> expected = {
            glCall("glViewport", {0, 0, double(c.viewWidth), double(c.viewHeight)}),
            glCall("glMatrixMode", {GL_PROJECTION}),
            glCall("glLoadIdentity"),
            glCall("gluPerspective", {60, c.aspect, 1, 30}),
            glCall("glMatrixMode", {GL_MODELVIEW}),
        };
        EXPECT_EQ(recordCalls([&] { reshapeWindow(c.width, c.height); }), expected)
            << c.width << " x " << c.height;
    }
}

}  // namespace
