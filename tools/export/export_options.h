#pragma once
// The command line of plasticarium-export and its help text.

#include <string>

enum ExportVerb {
    ExportNone,
    ExportPicture,  // picture FILE|-
    ExportFilm,     // film FILE [--fps N]
};

struct ExportOptions {
    ExportVerb verb = ExportNone;
    // The file to write; "-" for standard output (picture only).
    std::string path;
    int fps = 0;
    bool help = false;
};

// Fills *options from argv; on a bad line returns false with the reason.
bool parseExportOptions(int argc, char** argv, ExportOptions* options, std::string* why);

const char* exportHelpText();
