/*
 * Starts the toolkit, then holds the window back until a client connects; the display mode,
 * position and size set before the wait take effect at glutCreateWindow.
 */
#include "app/window_opening.h"

#include <GL/freeglut.h>

#include "control/control_server.h"

void openWindowForClient(int* argc, char** argv, const char* title, int x, int y, int width,
                         int height, unsigned short port, std::uint32_t address)
{
    glutInit(argc, argv);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutInitWindowPosition(x, y);
    glutInitWindowSize(width, height);

    // Blocks until the client is connected.
    startControlServer(port, address);

    glutCreateWindow(title);
}
