// Entry point: the toolkit, the wait for the one client, the window, the
// graphics set-up and the endless loop of event pass and control poll.
// GLEW must come before any other OpenGL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include "app/keyboard.h"
#include "control/control_server.h"
#include "platform/process_setup.h"
#include "platform/window_placement.h"
#include "render/frame_rendering.h"
#include "render/graphics_setup.h"

namespace {
constexpr const char* WindowTitle = "Plasticarium";
constexpr int WindowX = 0;
constexpr int WindowY = 0;
constexpr int WindowWidth = 600;
constexpr int WindowHeight = 360;
}  // namespace

int main(int argc, char** argv)
{
    // A launcher reading the console through a pipe must see every message
    // as soon as it is printed.
    prepareProcess();

    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(WindowX, WindowY);
    glutInitWindowSize(WindowWidth, WindowHeight);

    // Blocks until the client is connected; no window exists meanwhile.
    startControlServer();

    glutCreateWindow(WindowTitle);
    makeWindowTopmost(WindowTitle);

    glutDisplayFunc(displayFrame);
    glutKeyboardFunc(keyPressed);
    glutReshapeFunc(reshapeWindow);

    initGraphics();

    // Flat out: one event pass (which draws when a redisplay is pending),
    // then at most one control message.
    for (;;) {
        glutMainLoopEvent();
        pollControlLink();
    }
}
