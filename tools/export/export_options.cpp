/*
 * Reads the command line in two passes over one index: first up to the verb, then the options and
 * the single file name that belong to it. An option is accepted only with the verb it fits, and
 * the file name is checked last, when the kind of output is settled. A request for help ends
 * parsing at once with success, so the caller has to look at help before it uses the verb or the
 * path.
 */
#include "tools/export/export_options.h"

#include "platform/system_texts.h"
#include "platform/toolkit_options.h"
#include "tools/client/output_formats.h"

namespace {

// Accepts plain digits only, so "+5", "-5" and "2.5" are refused, while "007" reads as 7. *fps
// keeps its value on failure.
bool parseRate(const std::string& text, int* fps)
{
    // At most three digits means that std::stoi cannot overflow, and the digit test means that it
    // finds a number; it would throw in either case.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const int value = std::stoi(text);
    if (value < 1 || value > HighestFilmRate)
        return false;
    *fps = value;
    return true;
}

}  // namespace

// On failure *options may already hold the verb or other values read before the bad word, so it
// should be used only after true. For "film a.gif --fps 25" the verb is at index 1, the path at 2,
// and the option at 3 takes the word at 4 with it.
bool parseExportOptions(int argc, char** argv, ExportOptions* options, std::string* why)
{
    int at = 1;
    for (; at < argc; ++at) {
        const std::string word = argv[at];
        if (word == "--help" || word == "-h") {
            options->help = true;
            return true;
        }
        // A lone "-" is no option but the name for standard output. Here, before the verb, it ends
        // the loop and is then refused as an unknown verb.
        if (word.compare(0, 1, "-") == 0 && word != "-") {
            *why = "unknown option " + word;
            return false;
        }
        // The first word that is no option stays at this index and is read as the verb below.
        break;
    }
    if (at >= argc) {
        *why = "say what to write: picture, film or shape";
        return false;
    }
    const std::string verb = argv[at++];
    // Starts as picture, so that branch need not set it; the other two verbs replace it for the
    // check of the file name at the end.
    OutputKind kind = OutputPicture;
    if (verb == "picture") {
        options->verb = ExportPicture;
    } else if (verb == "film") {
        options->verb = ExportFilm;
        kind = OutputFilm;
    } else if (verb == "shape") {
        options->verb = ExportShape;
        kind = OutputShape;
    } else {
        *why = "unknown verb " + verb + " (picture, film or shape)";
        return false;
    }
    for (; at < argc; ++at) {
        const std::string word = argv[at];
        // Help wins over what follows it and over a file name still absent, but not over an error
        // in an earlier word.
        if (word == "--help" || word == "-h") {
            options->help = true;
            return true;
        }
        // With another verb the test fails and the word falls through to the unknown option
        // message, which names that verb.
        if (word == "--fps" && options->verb == ExportFilm) {
            // The bound is tested first, so argv is not read past its end when the option is the
            // last word.
            if (at + 1 >= argc || !parseRate(argv[at + 1], &options->fps)) {
                *why = "--fps takes 1 ... " + std::to_string(HighestFilmRate) + " frames a second";
                return false;
            }
            // Steps over the value, which would otherwise be taken for the file name on the next
            // round.
            ++at;
        } else if (word == "--size" && options->verb == ExportShape) {
            if (at + 1 >= argc ||
                !parseWindowSize(argv[at + 1], &options->width, &options->height)) {
                *why = windowSizeProblem("--size", at + 1 < argc ? argv[at + 1] : "nothing");
                return false;
            }
            ++at;
        } else if (word.compare(0, 1, "-") == 0 && word != "-") {
            *why = "unknown option " + word + " for " + verb;
            // An empty path means that no file has been named yet, so a second name is refused
            // instead of replacing the first.
            return false;
        } else if (!options->path.empty()) {
            *why = verb + " writes one file";
            return false;
        } else {
            options->path = word;
        }
    }
    if (options->path.empty()) {
        *why = verb + " needs the file to write";
        return false;
    }
    // Only a picture may go to standard output, and "-" has no file name to check. With film or
    // shape "-" goes through the same check as other names.
    if (!(options->verb == ExportPicture && options->path == "-")) {
        const std::string problem = outputProblem(kind, options->path);
        if (!problem.empty()) {
            *why = problem;
            return false;
        }
    }
    return true;
}

// Built from pieces because two passages depend on the platform: window change reports are
// described only outside Windows, and so is the pointer to the manual page. Wording about limits
// and defaults is plain text here, so it has to be changed by hand along with the values that the
// parser and the exports use.
std::string exportHelpText()
{
    const bool windows = helpForWindows();
    return std::string(
               "usage: plasticarium-export picture FILE|-\n"
               "       plasticarium-export film FILE [--fps N]\n"
               "       plasticarium-export shape FILE [--size WxH]\n"

               "       plasticarium-export --help\n"
               "\n"
               "What a Plasticarium session makes, for a client that drives the viewer itself\n"
               "(the Python library runs it): the viewer's window as a picture or a film of\n"
               "it, or the model as the viewer draws it, as a file. The client first makes sure\n"
               "the viewer has drawn all it sent; this program holds no link to the viewer.\n"
               "\n"
               "  picture FILE   the viewer's window (titled \"Plasticarium\" on this display)\n"
               "                 as a PNG file; - writes the PNG to standard output\n"
               "  film FILE      a film of the window, .gif (giflib) or .mp4 (the ffmpeg\n"
               "                 program): prints \"ready\" once it has the window as it\n"
               "                 stands, then reads lines on standard input: \"frame\" takes\n"
               "                 the window now (a frame when it changed; prints \"frame N\"),\n"
               "                 \"end\" writes the film and ends (prints \"film FILE: N\n"
               "                 frames\"); the end of the input without \"end\" writes\n") +
           (windows
                ? "                 nothing\n"
                : "                 nothing. Between lines, each change the window reports (the\n"
                  "                 X Damage extension; not on Windows) is a frame too\n") +
           "    --fps N      every frame lasts 1/N s (1 ... 100); without it each lasts\n"
           "                 until the next came, the last a second at least\n"
           "  shape FILE     the model as the viewer's shaders compute it, deformed, with\n"
           "                 its normals: .obj, .ply, .stl or .glb (the wire models and the\n"
           "                 wire patch as line segments; STL holds triangles only). Reads\n"
           "                 the viewer's state on standard input as the hub's state lines\n"
           "                 (state ..., surface ..., lattice ...) and draws it with the\n"
           "                 viewer's own shaders in a hidden window of its own on this\n"
           "                 display, reading back what they compute. Prints \"shape FILE:\n"
           "                 N vertices, M triangles\" (or segments)\n"
           "    --size WxH   the viewer's window size, which the patch's tessellation\n"
           "                 follows (without it: the viewer's window's on this display,\n"
           "                 else 600x360)\n"
           "\n"
           "A file is written whole or not at all. Exit status: 0 written, 1 not written\n"
           "(the message says why), 2 bad usage." +
           (windows ? "\n" : " See plasticarium-export(1).\n");
}
