// The graphics set-up as sent to OpenGL, GLU and GLEW, call by call and in
// order: the fixed state, the NURBS renderer, the version test and the whole
// shader build with the seven uniform names; and what it leaves behind.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <GL/glu.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "render/graphics_setup.h"
#include "render/shader_programs.h"
#include "scene/scene_state.h"
#include "tests/render/render_test_support.h"

namespace {

namespace fs = std::filesystem;

// The order is part of the test: expectedShaderBuild pairs entry i with shader FirstShader + i, so
// the four vertex shaders come first, in the order of their programs, and the fragment shader
// stays last at index 4.
const char* const ShaderFiles[] = {FfdShaderFile, TaperShaderFile, TwistShaderFile, BendShaderFile,
                                   FragmentShaderFile};

// A working folder holding five shader files, each with a text of its own,
// so every source handed over shows which file it came from.
class ShaderFolder {
public:
    // Writes the files before switching into the folder. The current path belongs to the whole
    // process, so it stays changed until the destructor puts it back.
    ShaderFolder()
    {
        // The random suffix keeps runs that share the temporary directory from using the same
        // folder.
        folder = fs::temp_directory_path() /
                 ("plasticarium-setup-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder);
        for (const char* name : ShaderFiles) {
            // The unnamed stream is closed at the end of this statement, so the text is on disk
            // before anything reads the file.
            std::ofstream(folder / name) << sourceOf(name);
        }
        // Must be read before the switch, or the destructor would return to the folder it is about
        // to delete.
        previous = fs::current_path();
        fs::current_path(folder);
    }
    // Leaves the folder before removing it, because some platforms refuse to delete a current
    // directory. The error_code overloads report failures without throwing, which matters in a
    // destructor.
    ~ShaderFolder()
    {
        std::error_code ignored;
        fs::current_path(previous, ignored);
        fs::remove_all(folder, ignored);
    }
    // Static, so that expectedShaderBuild can work out the same text without a folder object.
    static std::string sourceOf(const char* name)
    {
        return std::string("// the source of ") + name + "\nvoid main() {}\n";
    }

private:
    fs::path folder;
    fs::path previous;
};

// These fourteen calls fill indices 0 to 13 of the record. The test looks for the NURBS renderer
// at index 14, so a call added or removed here moves that index too.
std::vector<GlCall> expectedFixedState()
{
    return {
        glCall("glClearColor", {0, 0, 0, 0}),
        glCallWithData("glMaterialfv", {GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE},
                       {0.8f, 0.8f, 0.8f, 1.0f}),
        glCallWithData("glMaterialfv", {GL_FRONT_AND_BACK, GL_SPECULAR}, {1, 1, 1, 1}),
        glCallWithData("glMaterialfv", {GL_FRONT_AND_BACK, GL_SHININESS}, {100}),
        glCallWithData("glLightfv", {GL_LIGHT0, GL_AMBIENT}, {0.1f, 0.1f, 0.1f, 1.0f}),
        // Directional, towards the upper right on the viewer's side.
        glCallWithData("glLightfv", {GL_LIGHT0, GL_POSITION}, {1, 1, 1, 0}),
        glCallWithData("glLightfv", {GL_LIGHT0, GL_DIFFUSE}, {1, 0, 0, 1}),
        glCallWithData("glLightfv", {GL_LIGHT0, GL_SPECULAR}, {1, 1, 1, 1}),
        glCallWithData("glLightModelfv", {GL_LIGHT_MODEL_AMBIENT}, {0.3f, 0.1f, 0.1f, 1.0f}),
        glCallWithData("glLightModelfv", {GL_LIGHT_MODEL_TWO_SIDE}, {1}),
        glCall("glEnable", {GL_DEPTH_TEST}),
        glCall("glEnable", {GL_AUTO_NORMAL}),
        glCall("glEnable", {GL_NORMALIZE}),
        glCall("glEnable", {GL_MAP2_VERTEX_3}),
    };
}

// The build runs in phases over all objects, not shader by shader: 5 creations, 5 sources, 10
// compile calls, 4 program creations, 8 attachments, 8 link calls and 7 uniform queries, 47 calls
// in all.
std::vector<GlCall> expectedShaderBuild()
{
    using namespace recorded;
    // The fifth shader created, number 1 + 4 = 5; all four programs share it.
    const unsigned fragment = FirstShader + 4;
    std::vector<GlCall> calls;
    for (int i = 0; i < 4; ++i) {
        calls.push_back(glCall("glCreateShader", {GL_VERTEX_SHADER}));
    }
    calls.push_back(glCall("glCreateShader", {GL_FRAGMENT_SHADER}));
    for (unsigned i = 0; i < 5; ++i) {
        // One string, no length array.
        calls.push_back(glCallWithText("glShaderSource", {double(FirstShader + i), 1, 0},
                                       ShaderFolder::sourceOf(ShaderFiles[i])));
    }
    // Each status query directly follows its own compile, so the two calls alternate within one
    // loop.
    for (unsigned i = 0; i < 5; ++i) {
        calls.push_back(glCall("glCompileShader", {double(FirstShader + i)}));
        calls.push_back(glCall("glGetShaderiv", {double(FirstShader + i), GL_COMPILE_STATUS}));
    }
    // Same order as the first four shader files. With i = 2, program 103 gets vertex shader 3 and
    // then fragment shader 5.
    const unsigned programs[4] = {FfdProgram, TaperProgram, TwistProgram, BendProgram};
    for (int i = 0; i < 4; ++i) {
        calls.push_back(glCall("glCreateProgram"));
    }
    for (unsigned i = 0; i < 4; ++i) {
        calls.push_back(glCall("glAttachShader", {double(programs[i]), double(FirstShader + i)}));
        calls.push_back(glCall("glAttachShader", {double(programs[i]), double(fragment)}));
    }
    for (unsigned program : programs) {
        calls.push_back(glCall("glLinkProgram", {double(program)}));
        calls.push_back(glCall("glGetProgramiv", {double(program), GL_LINK_STATUS}));
    }
    const std::pair<unsigned, const char*> uniforms[7] = {
        {FfdProgram, "CLpoints"},   {FfdProgram, "CoordRange"},   {TaperProgram, "Taper"},
        {TaperProgram, "TaperCen"}, {TwistProgram, "TwistAngle"}, {BendProgram, "BendRate"},
        {BendProgram, "BendCen"},
    };
    for (const auto& uniform : uniforms) {
        calls.push_back(
            glCallWithText("glGetUniformLocation", {double(uniform.first)}, uniform.second));
    }
    return calls;
}

TEST(GraphicsSetup, SetsTheFixedStateThenTheRendererThenBuildsTheProgramsInOrder)
{
    // Has to exist before initGraphics runs and outlive it, since the sources are read from the
    // current folder.
    ShaderFolder folder;
    // Whatever the client could have left, except the fields the reset keeps.
    scene.amount = 0.5f;
    scene.centre = -1.0f;
    scene.elevationDeg = 45.0f;
    scene.azimuthDeg = 30.0f;
    scene.showControls = 0;
    scene.selPoint = 7;
    scene.centreSelected = 1;
    scene.selCoord = 2;

    // The record is global and may still hold calls from earlier work, which would shift every
    // index below.
    glCalls.clear();
    initGraphics();
    const std::vector<GlCall> calls = takeGlCalls();

    std::vector<GlCall> expected = expectedFixedState();
    ASSERT_GE(calls.size(), 1u);
    // The renderer's address cannot be known in advance, so it is taken from the record, at the
    // first index after the fixed state. With too few calls it stays null and the size check below
    // reports the failure.
    const void* renderer = calls.size() > 14 ? calls[14].pointers.at(0) : nullptr;
    expected.push_back(glCall("gluNewNurbsRenderer", {}, {renderer}));
    expected.push_back(glCall("gluNurbsProperty", {GLU_SAMPLING_TOLERANCE, 25}, {renderer}));
    expected.push_back(glCall("gluNurbsProperty", {GLU_DISPLAY_MODE, GLU_FILL}, {renderer}));
    expected.push_back(glCall("glewInit"));
    expected.push_back(glCallWithText("glewIsSupported", {}, "GL_VERSION_2_0"));
    for (const GlCall& call : expectedShaderBuild()) {
        expected.push_back(call);
    }
    // Stops the test on a mismatch, because the loop uses one index for both lists. The expected
    // total is 14 + 3 + 2 + 47 = 66.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i], expected[i]) << "call " << i;
    }
    // Ties the address found in the record to the global, so the renderer that was configured is
    // also the one kept for drawing.
    EXPECT_EQ(static_cast<const void*>(nurbsRenderer), renderer);

    const ShaderPrograms& sp = shaderPrograms;
    // The shader numbers 1 to 5 follow the order of creation, so a swapped pair of fields shows up
    // here even when the recorded calls are right.
    EXPECT_EQ(std::vector<GLuint>({sp.ffdVertexShader, sp.taperVertexShader, sp.twistVertexShader,
                                   sp.bendVertexShader, sp.fragmentShader, sp.ffdProgram,
                                   sp.taperProgram, sp.twistProgram, sp.bendProgram}),
              std::vector<GLuint>({1, 2, 3, 4, 5, recorded::FfdProgram, recorded::TaperProgram,
                                   recorded::TwistProgram, recorded::BendProgram}));
    EXPECT_EQ(
        std::vector<GLint>({sp.locCLpoints, sp.locCoordRange, sp.locTaper, sp.locTaperCen,
                            sp.locTwistAngle, sp.locBendRate, sp.locBendCen}),
        std::vector<GLint>({recorded::LocCLpoints, recorded::LocCoordRange, recorded::LocTaper,
                            recorded::LocTaperCen, recorded::LocTwistAngle, recorded::LocBendRate,
                            recorded::LocBendCen}));

    // The full reset: parameters, camera, selection and the nets at rest;
    // the mode and the two model flags keep their start values.
    EXPECT_EQ(scene.mode, ModeTaper);
    EXPECT_EQ(scene.solid, 0);
    EXPECT_EQ(scene.showTorus, 1);
    EXPECT_EQ(scene.showControls, 1);
    EXPECT_EQ(
        (std::vector<float>{scene.amount, scene.centre, scene.elevationDeg, scene.azimuthDeg}),
        (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{scene.selPoint, scene.centreSelected, scene.selCoord}),
              (std::vector<int>{0, 0, 0}));
    // Points 0 and 15 are opposite corners of the 4 by 4 net, which pins down its extent and its
    // direction.
    EXPECT_EQ(scene.surfaceCurrent[0], (Point3{-3, 0, -3}));
    EXPECT_EQ(scene.surfaceCurrent[15], (Point3{3, 0, 3}));
    EXPECT_EQ(scene.latticeCurrent[63], (Point3{2, 2, 2}));
    // An inner point, row 1 and column 2 as 6 = 4 * 1 + 2, compared with the rest net instead of
    // with literal numbers.
    EXPECT_EQ(scene.surfaceRest[6], scene.surfaceCurrent[6]);
}

}  // namespace
