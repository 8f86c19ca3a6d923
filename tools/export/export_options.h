#pragma once
// The command line of plasticarium-export and its help text.

#include <string>

enum ExportVerb {
    ExportNone,
    ExportPicture,  // picture FILE|-
    ExportFilm,     // film FILE [--fps N]
    ExportShape,    // shape FILE [--size WxH]
};

struct ExportOptions {
    ExportVerb verb = ExportNone;
    // The file to write; "-" for standard output (picture only).
    std::string path;
    int fps = 0;
    // The viewer's window size, which the patch's tessellation follows: 0
    // for that of the viewer's window on this display, else 600 x 360.
    int width = 0;
    int height = 0;
    bool help = false;
};

// Fills *options from argv; on a bad line returns false with the reason.
bool parseExportOptions(int argc, char** argv, ExportOptions* options, std::string* why);

std::string exportHelpText();
