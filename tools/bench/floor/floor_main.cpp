// plasticarium-floor: the benchmark's floor. The viewer's own frame, link
// and loop, with one difference: the model comes from static vertex buffers
// (tools/bench/floor/floor_models.h) instead of immediate mode and the
// toolkit's tori. The benchmark drives it as it drives the viewer, in the
// same rounds, so each mode's time over the floor's is what the viewer's way
// of sending its models costs.
#include <GL/glew.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/allocator_setup.h"
#include "app/viewer_options.h"
#include "app/window_opening.h"
#include "control/control_server.h"
#include "platform/process_setup.h"
#include "render/frame_rendering.h"
#include "render/graphics_setup.h"
#include "tools/bench/floor/floor_models.h"

namespace {
constexpr const char* FloorTitle = "Plasticarium floor";
// Below the viewer's window, so that the two never cover each other.
constexpr int WindowX = 0;
constexpr int WindowY = 400;

constexpr const char* FloorHelp =
    "usage: plasticarium-floor [--port N] [toolkit options]\n"
    "\n"
    "The benchmark's floor: the viewer's frame, control link and loop, with the\n"
    "models drawn from static vertex buffers. It reads the viewer's five shader\n"
    "files from the working directory, listens on port N (55555), serves one\n"
    "client and draws flat out. plasticarium-bench starts it; it is not installed.\n";
}  // namespace

int main(int argc, char** argv)
{
    // The viewer's command line, less what the floor has no use for.
    ViewerOptions options;
    std::string why;
    if (!parseViewerOptions(argc, argv, &options, &why) || options.sleepWhenIdle ||
        options.version) {
        std::fprintf(stderr, "plasticarium-floor: %s (see --help)\n",
                     why.empty() ? "it draws flat out and has no version of its own" : why.c_str());
        return ExitUsage;
    }
    if (options.help) {
        std::fputs(FloorHelp, stdout);
        return 0;
    }
    prepareProcess();
    // The viewer's heap settings, so that the floor differs from it in the
    // way it sends the models alone.
    setUpAllocator();

    openWindowForClient(&argc, argv, FloorTitle, WindowX, WindowY, options.width, options.height,
                        options.port, options.bindAddress);
    glutDisplayFunc(displayFrame);
    glutReshapeFunc(reshapeWindow);
    initGraphics();
    buildFloorModels();
    modelDrawer = drawFloorModel;

    for (;;) {
        glutMainLoopEvent();
        pollControlLink();
    }
}
