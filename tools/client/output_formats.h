#pragma once
// What the clients write and how a file name chooses it: pictures as PNG,
// films as an animated GIF or an MP4 video, shapes as OBJ, PLY, STL or
// binary glTF. The extension decides, in any case of letters.

#include <string>

enum OutputFormat {
    FormatUnknown,
    FormatPng,
    FormatGif,
    FormatMp4,
    FormatObj,
    FormatPly,
    FormatStl,
    FormatGlb,
};

// The highest rate a film takes, frames per second (a GIF counts its
// delays in hundredths of a second).
constexpr int HighestFilmRate = 100;

enum OutputKind {
    OutputPicture,
    OutputFilm,
    OutputShape,
};

// The format of `path` by its extension; FormatUnknown for any other.
OutputFormat outputFormatOf(const std::string& path);

// Whether `format` is one that `kind` writes.
bool outputFits(OutputKind kind, OutputFormat format);

// The extensions `kind` takes, for a message: ".png", ".gif or .mp4",
// ".obj, .ply, .stl or .glb".
const char* outputExtensions(OutputKind kind);

// "cannot write a picture to FILE: a picture is a .png file", when the
// path's extension does not fit the kind; empty when it does.
std::string outputProblem(OutputKind kind, const std::string& path);
