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

// The binary PLY of plasticarium-export, read here on its own so that the
// check does not trust the library that wrote it: vertices of float x y z
// nx ny nz, then faces of a uchar count and int indices, three for a
// triangle and two for a segment.
bool readPly(const std::string& path, ShapeMesh* mesh)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string line;
    std::string properties;
    size_t vertices = 0;
    size_t faces = 0;
    while (readLine(file, &line) && line != "end_header") {
        char name[32] = "";
        if (std::sscanf(line.c_str(), "element vertex %zu", &vertices) == 1 ||
            std::sscanf(line.c_str(), "element face %zu", &faces) == 1)
            continue;
        if (std::sscanf(line.c_str(), "property float %31s", name) == 1)
            properties += std::string(name) + " ";
        else if (line.rfind("property list uchar int ", 0) == 0)
            properties += "list ";
        else if (line.rfind("property", 0) == 0)
            properties += "? ";
    }
    if (line != "end_header" || properties != "x y z nx ny nz list ") {
        std::fclose(file);
        return false;
    }
    mesh->positions.resize(3 * vertices);
    mesh->normals.resize(3 * vertices);
    bool whole = true;
    for (size_t v = 0; whole && v < vertices; ++v) {
        float six[6];
        whole = std::fread(six, sizeof(float), 6, file) == 6;
        std::memcpy(&mesh->positions[3 * v], six, 3 * sizeof(float));
        std::memcpy(&mesh->normals[3 * v], six + 3, 3 * sizeof(float));
    }
    for (size_t f = 0; whole && f < faces; ++f) {
        unsigned char count = 0;
        whole = std::fread(&count, 1, 1, file) == 1 && (count == 2 || count == 3) &&
                (f == 0 || mesh->lines == (count == 2));
        mesh->lines = count == 2;
        for (int c = 0; whole && c < count; ++c) {
            std::int32_t index = 0;
            whole = std::fread(&index, sizeof index, 1, file) == 1 && index >= 0 &&
                    static_cast<size_t>(index) < vertices;
            mesh->indices.push_back(static_cast<std::uint32_t>(index));
        }
    }
    whole = whole && std::fgetc(file) == EOF;
    std::fclose(file);
    return whole;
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
    if (argc != 3 || !parseWindowSize(argv[2], &width, &height)) {
        std::fprintf(stderr, "usage: plasticarium_shape_view FILE.ply WxH < state lines\n");
        return 2;
    }
    if (!readPly(argv[1], &shown)) {
        std::fprintf(stderr,
                     "plasticarium_shape_view: cannot read %s: not a whole binary PLY of "
                     "float x y z nx ny nz and faces of two or three int indices\n",
                     argv[1]);
        return 1;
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
    // The projection before the first frame: the loop may draw before the
    // window's first reshape reaches it, and such a frame would pass for
    // the view's picture when two in a row are alike.
    reshapeWindow(width, height);
    std::printf("ready\n");
    std::fflush(stdout);
    glutMainLoop();
}
