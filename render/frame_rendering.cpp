// One frame per pass of the event loop: camera, the drawing of the current
// mode, swap, and (drawing flat out) at once a request for the next frame.
#include <GL/glew.h>

#include "render/frame_rendering.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <cmath>

#include "render/cube_meshes.h"
#include "render/shader_programs.h"
#include "render/surface_overlays.h"
#include "scene/scene_state.h"

namespace {

constexpr float LatticeRange = 4.0f;
constexpr double FieldOfViewDeg = 60.0;
constexpr double NearPlane = 1.0;
constexpr double FarPlane = 30.0;

// The deformation programs colour the model themselves; lighting would only
// fight them.
void useDeformProgram(GLuint program)
{
    glDisable(GL_LIGHTING);
    glUseProgram(program);
}

}  // namespace

void (*modelDrawer)() = drawModel;

void displayFrame()
{
    drawFrame();
    glutPostRedisplay();
}

void drawFrame()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    placeCamera();
    drawCurrentMode();
    glutSwapBuffers();
}

void drawCurrentMode()
{
    switch (scene.mode) {
    case ModeTaper:
        drawTaperMode();
        break;
    case ModeTwist:
        drawTwistMode();
        break;
    case ModeBend:
        drawBendMode();
        break;
    case ModeSurface:
        drawSurfaceMode();
        break;
    case ModeFfd:
        drawFfdMode();
        break;
    default:
        // Any other mode value leaves the frame black.
        break;
    }
}

void placeCamera()
{
    // The up vector flips while the eye is past the top of its circle, so the
    // view loops over the model without a sudden turn. Tested on the raw
    // value: above 270 the sign is +1 again, whatever the number of turns.
    const float elevation = scene.elevationDeg;
    const double upSign = (elevation <= 90.0f || elevation > 270.0f) ? 1.0 : -1.0;
    const double theta = static_cast<double>(elevation) * CameraPi / 180.0;
    gluLookAt(0.0, CameraDistance * std::sin(theta), CameraDistance * std::cos(theta), 0.0, 0.0,
              0.0, 0.0, upSign, 0.0);
    glRotatef(scene.azimuthDeg, 0.0f, 1.0f, 0.0f);
}

void reshapeWindow(int width, int height)
{
    if (height == 0) {
        height = 1;
    }
    if (width == 0) {
        width = 1;
    }
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const float aspect = static_cast<float>(width) / static_cast<float>(height);
    gluPerspective(FieldOfViewDeg, aspect, NearPlane, FarPlane);
    glMatrixMode(GL_MODELVIEW);
}

void drawTaperMode()
{
    useDeformProgram(shaderPrograms.taperProgram);
    glUniform1f(shaderPrograms.locTaper, scene.amount);
    glUniform1f(shaderPrograms.locTaperCen, scene.centre);
    modelDrawer();
}

void drawTwistMode()
{
    useDeformProgram(shaderPrograms.twistProgram);
    glUniform1f(shaderPrograms.locTwistAngle, scene.amount);
    modelDrawer();
}

void drawBendMode()
{
    useDeformProgram(shaderPrograms.bendProgram);
    glUniform1f(shaderPrograms.locBendRate, scene.amount);
    glUniform1f(shaderPrograms.locBendCen, scene.centre);
    modelDrawer();
}

void drawFfdMode()
{
    useDeformProgram(shaderPrograms.ffdProgram);
    glUniform3fv(shaderPrograms.locCLpoints, LatticePointCount, &scene.latticeCurrent[0].x);
    glUniform3f(shaderPrograms.locCoordRange, LatticeRange, LatticeRange, LatticeRange);
    modelDrawer();
    if (scene.showControls) {
        // The lattice is shown where its points are, not deformed by itself.
        glUseProgram(0);
        drawLatticeOverlay();
        glUseProgram(shaderPrograms.ffdProgram);
    }
}

void drawModel()
{
    if (scene.showTorus) {
        if (scene.solid) {
            glutSolidTorus(TorusInnerRadius, TorusOuterRadius, SolidTorusDivisions,
                           SolidTorusDivisions);
        } else {
            glutWireTorus(TorusInnerRadius, TorusOuterRadius, WireTorusDivisions,
                          WireTorusDivisions);
        }
    } else if (scene.solid) {
        drawSolidCube(CubeEdgeLength);
    } else {
        drawWireCube(CubeEdgeLength);
    }
}
