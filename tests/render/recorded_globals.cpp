// The globals that the graphics set-up and the shader build would fill, as
// the drawing tests see them: recognisable values instead of a context.
#include <GL/glew.h>

#include <GL/glu.h>

#include "render/graphics_setup.h"
#include "render/shader_programs.h"
#include "tests/render/gl_recorder.h"

namespace {
char nurbsStandIn;
}  // namespace

GLUnurbsObj* nurbsRenderer = reinterpret_cast<GLUnurbsObj*>(&nurbsStandIn);

ShaderPrograms shaderPrograms = {
    1,
    2,
    3,
    4,
    5,
    recorded::FfdProgram,
    recorded::TaperProgram,
    recorded::TwistProgram,
    recorded::BendProgram,
    recorded::LocCLpoints,
    recorded::LocCoordRange,
    recorded::LocTaper,
    recorded::LocTaperCen,
    recorded::LocTwistAngle,
    recorded::LocBendRate,
    recorded::LocBendCen,
};
