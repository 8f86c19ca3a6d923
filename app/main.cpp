// Entry point: the command line, the toolkit, the wait for the one client,
// the window, the graphics set-up and the endless loop of event pass and
// control poll.
// GLEW must come before any other OpenGL header.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <string>

#include "app/allocator_setup.h"
#include "app/keyboard.h"
#include "app/main_loop.h"
#include "app/viewer_options.h"
#include "app/window_opening.h"
#include "platform/console_hold.h"
#include "platform/process_setup.h"
#include "platform/window_placement.h"
#include "render/frame_rendering.h"
#include "render/graphics_setup.h"

namespace {
constexpr const char* WindowTitle = "Plasticarium";
constexpr int WindowX = 0;
constexpr int WindowY = 0;
}  // namespace

int main(int argc, char** argv)
{
    // Checked before glutInit, which opens the display: --help, --version
    // and a mistake need none.
    ViewerOptions options;
    std::string why;
    if (!parseViewerOptions(argc, argv, &options, &why)) {
        std::fprintf(stderr, "plasticarium: %s (see --help)\n", why.c_str());
        holdConsoleForReading();
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(viewerHelpText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s\n", viewerVersionText());
        return 0;
    }

    // A launcher reading the console through a pipe must see every message
    // as soon as it is printed.
    prepareProcess();
    // Before the toolkit and Mesa take their first blocks.
    setUpAllocator();

    openWindowForClient(&argc, argv, WindowTitle, WindowX, WindowY, options.width, options.height,
                        options.port, options.bindAddress);
    makeWindowTopmost(WindowTitle);

    glutDisplayFunc(options.sleepWhenIdle ? drawFrame : displayFrame);
    glutKeyboardFunc(keyPressed);
    glutReshapeFunc(reshapeWindow);

    initGraphics();

    if (options.sleepWhenIdle) {
        runSleepingWhenIdle();
    }
    runFlatOut();
}
