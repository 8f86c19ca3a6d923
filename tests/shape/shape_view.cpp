// The check that an exported shape is what the viewer draws: a window of
// the viewer's size that draws a PLY file of plasticarium-export through
// the viewer's own frame (its camera, lighting, shaders and the patch's
// tilt), with no deformation: the twist program at angle 0 is the identity
// on points and normals. Its picture must be the viewer's.
//
// usage: plasticarium_shape_view FILE.ply WxH < state lines

#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/toolkit_options.h"
#include "protocol/watch_lines.h"
#include "render/frame_rendering.h"
#include "render/graphics_setup.h"
#include "render/shader_programs.h"
#include "render/surface_overlays.h"
#include "scene/scene_state.h"
#include "tools/client/script.h"
#include "tools/client/watch_state.h"
#include "tools/shape/shape_mesh.h"
#include "tools/shape/shape_scene.h"

namespace {

ShapeMesh shown;

bool readPly(const std::string& path, ShapeMesh* mesh)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string line;
    size_t vertices = 0;
    size_t elements = 0;
    while (readLine(file, &line) && line != "end_header") {
        if (std::sscanf(line.c_str(), "element vertex %zu", &vertices) == 1)
            continue;
        if (std::sscanf(line.c_str(), "element face %zu", &elements) == 1)
            mesh->lines = false;
        else if (std::sscanf(line.c_str(), "element edge %zu", &elements) == 1)
            mesh->lines = true;
    }
    mesh->positions.resize(3 * vertices);
    mesh->normals.resize(3 * vertices);
    for (size_t v = 0; v < vertices; ++v) {
        float six[6];
        if (std::fread(six, sizeof(float), 6, file) != 6)
            return false;
        std::memcpy(&mesh->positions[3 * v], six, 3 * sizeof(float));
        std::memcpy(&mesh->normals[3 * v], six + 3, 3 * sizeof(float));
    }
    for (size_t e = 0; e < elements; ++e) {
        unsigned char count = 2;
        if (!mesh->lines && std::fread(&count, 1, 1, file) != 1)
            return false;
        for (int c = 0; c < count; ++c) {
            std::uint32_t index = 0;
            if (std::fread(&index, sizeof index, 1, file) != 1)
                return false;
            mesh->indices.push_back(index);
        }
    }
    std::fclose(file);
    return true;
}

void drawMesh()
{
    glBegin(shown.lines ? GL_LINES : GL_TRIANGLES);
    for (std::uint32_t index : shown.indices) {
        glNormal3fv(&shown.normals[3 * index]);
        glVertex3fv(&shown.positions[3 * index]);
    }
    glEnd();
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glLoadIdentity();
    placeCamera();
    if (scene.mode == ModeSurface) {
        glUseProgram(0);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        placePatch();
    } else {
        glDisable(GL_LIGHTING);
        glUseProgram(shaderPrograms.twistProgram);
        glUniform1f(shaderPrograms.locTwistAngle, 0.0f);
    }
    drawMesh();
    glutSwapBuffers();
    glutPostRedisplay();
}

}  // namespace

int main(int argc, char** argv)
{
    int width = 0;
    int height = 0;
    if (argc != 3 || !parseWindowSize(argv[2], &width, &height) || !readPly(argv[1], &shown)) {
        std::fprintf(stderr, "usage: plasticarium_shape_view FILE.ply WxH < state lines\n");
        return 2;
    }
    ViewerModel model;
    std::string text;
    while (readLine(stdin, &text))
        if (!text.empty())
            takeWatchState(parseWatchLine(text), &model);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(0, 0);
    glutInitWindowSize(width, height);
    glutCreateWindow("Plasticarium shape view");
    glutDisplayFunc(display);
    glutReshapeFunc(reshapeWindow);
    initGraphics();
    sceneFromModel(model);
    std::printf("ready\n");
    std::fflush(stdout);
    glutMainLoop();
}
