// The shader tests need a real OpenGL context: a small freeglut window on
// the X display (Xvfb under CTest), then a float framebuffer to draw into.
#include <GL/glew.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>

#include "gpu_probe.h"

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    glutInitDisplayMode(GLUT_RGBA);
    glutInitWindowSize(ProbeSize, ProbeSize);
    glutCreateWindow("Plasticarium shader tests");
    glewInit();
    if (!initProbeTarget()) {
        std::printf("OpenGL 3.0 (float framebuffer objects) is needed for the probes: %s\n",
                    reinterpret_cast<const char*>(glGetString(GL_VERSION)));
        return 1;
    }
    std::printf("OpenGL %s, %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return RUN_ALL_TESTS();
}
