// plasticarium-export: the viewer's window as a picture or a film, or its
// model as a shape, for a client that holds the link
// to the viewer itself (the Python library).

#include <cstdio>
#include <string>

#include "platform/console_hold.h"
#include "platform/process_setup.h"
#include "platform/window_capture.h"
#include "tools/client/png_file.h"
#include "tools/export/export_film.h"
#include "tools/export/export_options.h"
#include "tools/export/export_shape.h"

namespace {

const char* const ViewerTitle = "Plasticarium";

int fail(const std::string& why)
{
    std::fprintf(stderr, "plasticarium-export: %s\n", why.c_str());
    return 1;
}

int writePicture(const ExportOptions& options)
{
    RgbPicture picture;
    std::string why;
    if (!captureWindow(ViewerTitle, &picture, &why))
        return fail("cannot read the viewer's window: " + why);
    // A real path goes to the PNG writer directly; only "-" takes the route through memory below.
    if (options.path != "-") {
        return writePngFile(options.path, picture, &why) ? 0 : fail(why);
    }
    std::string bytes;
    // The picture is encoded completely before output starts, so an encoding failure puts no
    // partial PNG on standard output.
    if (!encodePng(picture, &bytes, &why))
        return fail(why);
    // In text mode Windows would expand each line feed byte to two bytes and spoil the PNG.
    makeOutputBinary();
    // fwrite may only fill the buffer, so a full disk or closed pipe can first show up in the
    // flush.
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0)
        return fail("cannot write the picture to standard output");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    ExportOptions options;
    std::string why;
    if (!parseExportOptions(argc, argv, &options, &why)) {
        std::fprintf(stderr, "plasticarium-export: %s (see --help)\n", why.c_str());
        // Bad usage gets status 2, which keeps it apart from status 1 for output that could not be
        // written.
        holdConsoleForReading();
        return 2;
    }
    if (options.help) {
        std::fputs(exportHelpText().c_str(), stdout);
        return 0;
    }
    prepareProcess();
    switch (options.verb) {
    case ExportPicture:
        return writePicture(options);
    case ExportFilm:
        return runExportFilm(options, stdin, stdout, stderr);
    case ExportShape:
        return runExportShape(options, argc, argv, stdin, stdout, stderr);
    case ExportNone:
        // Successful parsing without help has always set a verb, so this case is only a fallback.
        break;
    }
    return 2;
}
