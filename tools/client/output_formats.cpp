/*
 * Ties file extensions to formats and kinds of output through one table, which outputFormatOf
 * searches by text and outputFits by format. outputProblem chains the two and words the refusal.
 * outputExtensions spells the same extensions out by hand, so a new row in the table needs a
 * change there too.
 */
#include "tools/client/output_formats.h"

#include <cctype>

namespace {

struct Extension {
    const char* text;
    OutputFormat format;
    OutputKind kind;
};

const Extension extensions[] = {
    {".png", FormatPng, OutputPicture}, {".gif", FormatGif, OutputFilm},
    {".mp4", FormatMp4, OutputFilm},    {".obj", FormatObj, OutputShape},
    {".ply", FormatPly, OutputShape},   {".stl", FormatStl, OutputShape},
    {".glb", FormatGlb, OutputShape},
};

const char* kindName(OutputKind kind)
{
    switch (kind) {
    case OutputPicture:
        return "a picture";
    case OutputFilm:
        return "an animation";
    case OutputShape:
        return "a shape";
    }
    return "";
}

}  // namespace

OutputFormat outputFormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a folder: "out.d/film" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return FormatUnknown;
    }
    std::string extension = path.substr(dot);
    for (char& c : extension) {
        // Lets ".GIF" match ".gif"; tolower is undefined for negative values, hence the unsigned
        // cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const Extension& known : extensions) {
        if (extension == known.text) {
            return known.format;
        }
    }
    return FormatUnknown;
}

bool outputFits(OutputKind kind, OutputFormat format)
{
    // FormatUnknown has no row, so it fits no kind.
    for (const Extension& known : extensions) {
        if (known.format == format) {
            return known.kind == kind;
        }
    }
    return false;
}

const char* outputExtensions(OutputKind kind)
{
    switch (kind) {
    case OutputPicture:
        return ".png";
    case OutputFilm:
        return ".gif or .mp4";
    case OutputShape:
        return ".obj, .ply, .stl or .glb";
    }
    return "";
}

std::string outputProblem(OutputKind kind, const std::string& path)
{
    // An empty string means that the path will do.
    if (outputFits(kind, outputFormatOf(path))) {
        return "";
    }
    return std::string("cannot write ") + kindName(kind) + " to " + path + ": " + kindName(kind) +
           " is written as a " + outputExtensions(kind) + " file";
}
