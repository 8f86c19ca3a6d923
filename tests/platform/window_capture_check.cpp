// Reads the window with the given title through platform/window_capture and
// writes it with the PNG writer, as the panel's Save picture does, so that
// the end-to-end tests compare the file with the screen.
#include <cstdio>
#include <string>

#include "platform/window_capture.h"
#include "tools/client/png_file.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_capture_check TITLE FILE.png\n");
        return 2;
    }
    RgbPicture picture;
    std::string why;
    if (!captureWindow(argv[1], &picture, &why)) {
        std::fprintf(stderr, "window_capture_check: cannot read the window: %s\n", why.c_str());
        return 1;
    }
    if (!writePngFile(argv[2], picture, &why)) {
        std::fprintf(stderr, "window_capture_check: cannot write the picture: %s\n", why.c_str());
        return 1;
    }
    std::printf("%dx%d written to %s\n", picture.width, picture.height, argv[2]);
    return 0;
}
