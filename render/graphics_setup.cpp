// State that is set once and never again, then the scene reset, the NURBS
// renderer, the OpenGL 2.0 check and the shader build.
#include "render/graphics_setup.h"

#include <cstdio>

#include "app/shutdown.h"
#include "render/shader_programs.h"
#include "scene/scene_state.h"

GLUnurbsObj* nurbsRenderer = nullptr;

namespace {
constexpr GLfloat ClearColour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr GLfloat MaterialAmbientDiffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
constexpr GLfloat MaterialSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat MaterialShininess[1] = {100.0f};
constexpr GLfloat LightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
// Directional (w = 0) and given while the model-view matrix is the identity,
// so the light stays fixed in eye space whatever the camera does.
constexpr GLfloat LightPosition[4] = {1.0f, 1.0f, 1.0f, 0.0f};
constexpr GLfloat LightDiffuse[4] = {1.0f, 0.0f, 0.0f, 1.0f};
constexpr GLfloat LightSpecular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr GLfloat LightModelAmbient[4] = {0.3f, 0.1f, 0.1f, 1.0f};
constexpr GLfloat LightModelTwoSide[1] = {1.0f};

constexpr GLfloat NurbsSamplingTolerance = 25.0f;

void setFixedState()
{
    glClearColor(ClearColour[0], ClearColour[1], ClearColour[2], ClearColour[3]);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, MaterialAmbientDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, MaterialSpecular);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, MaterialShininess);
    glLightfv(GL_LIGHT0, GL_AMBIENT, LightAmbient);
    glLightfv(GL_LIGHT0, GL_POSITION, LightPosition);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, LightDiffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, LightSpecular);
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, LightModelAmbient);
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, LightModelTwoSide);
    // Lighting itself is switched per mode: only the surface patch is lit.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_AUTO_NORMAL);
    glEnable(GL_NORMALIZE);
    glEnable(GL_MAP2_VERTEX_3);
}
}  // namespace

void initGraphics()
{
    setFixedState();
    resetSceneFully();

    nurbsRenderer = gluNewNurbsRenderer();
    gluNurbsProperty(nurbsRenderer, GLU_SAMPLING_TOLERANCE, NurbsSamplingTolerance);
    gluNurbsProperty(nurbsRenderer, GLU_DISPLAY_MODE, static_cast<GLfloat>(GLU_FILL));

    // Whatever glewInit says, the version test decides.
    glewInit();
    if (!glewIsSupported("GL_VERSION_2_0")) {
        std::printf("OpenGL 2.0 not supported\n");
        quitOnFailure();
    }

    buildShaderPrograms();
}
