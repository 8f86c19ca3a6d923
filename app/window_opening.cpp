#include "app/window_opening.h"

#include <GL/freeglut.h>

#include "control/control_server.h"

namespace {
constexpr int WindowWidth = 600;
constexpr int WindowHeight = 360;
}  // namespace

void openWindowForClient(int* argc, char** argv, const char* title, int x, int y,
                         unsigned short port, std::uint32_t address)
{
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(WindowWidth, WindowHeight);

    // Blocks until the client is connected.
    startControlServer(port, address);

    glutCreateWindow(title);
}
