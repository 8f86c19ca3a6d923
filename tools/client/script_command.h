#pragma once
// One command of a plasticarium-remote script, parsed from its text. Parsing
// here looks at the line alone; whether the line makes sense at its place in
// the script is the model's business (viewer_model.h).

#include <cstddef>
#include <string>
#include <vector>

enum ScriptCommandKind {
    CommandMode,      // mode taper|twist|bend|surface|ffd|N
    CommandSolid,     // solid [on|off]
    CommandObject,    // object [torus|cube]
    CommandControls,  // controls [on|off]
    CommandElevation,
    CommandAzimuth,
    CommandValue,
    CommandQuery,   // query
    CommandSelect,  // select P x|y|z
    CommandSweep,   // sweep elevation|azimuth|value FROM TO STEP MS
    CommandWait,    // wait MS
    CommandRaw,     // raw BYTES
    CommandMark,    // mark NAME
    CommandQuit,
    CommandPicture,  // picture FILE
    CommandFilm,     // film FILE [--fps N], film end
    CommandShape,    // shape FILE
};

// solid, object and controls without a word flip what the viewer shows;
// with one they set it, and the client sends the flip only when its model
// says the viewer stands otherwise.
constexpr int ToggleOnly = -1;

struct ScriptCommand {
    ScriptCommandKind kind = CommandQuit;
    // The mode digit, the angle or value code, the selected point, or the
    // pause in milliseconds.
    int number = 0;
    // select: 0 x, 1 y, 2 z.
    int coord = 0;
    // solid, object, controls: ToggleOnly, or the state to set (solid on 1,
    // off 0; object torus 1, cube 0; controls on 1, off 0).
    int setTo = ToggleOnly;
    // sweep: which message it repeats (CommandElevation, CommandAzimuth or
    // CommandValue), and its run of codes.
    ScriptCommandKind sweepTarget = CommandValue;
    int from = 0;
    int to = 0;
    int step = 1;
    int stepMs = 0;
    // raw: the bytes to send; mark: the name to print.
    std::string bytes;
    // picture, film, shape: the file to write (a word, or "in quotes" when
    // it holds blanks); empty for film end.
    std::string path;
    // film: frames a second, 0 for the session's own time.
    int fps = 0;
};

// The line without a trailing comment (a '#' at the start or after blank
// space) and without surrounding blanks; empty for a line to skip.
std::string cleanLine(const std::string& line);

// Parses a cleaned, non-empty line. On failure returns false with the reason
// in *why.
bool parseCommand(const std::string& text, ScriptCommand* command, std::string* why);

// The script line that parses back into the command: what a recording
// writes for each thing it sent.
std::string commandText(const ScriptCommand& command);

// The name of a mode as scripts write it (a script may write it in any
// case): taper, twist, bend, surface, ffd,
// or the digit for any other.
std::string modeName(int mode);

// A command of `kind` with its number and coordinate.
ScriptCommand commandOf(ScriptCommandKind kind, int number = 0, int coord = 0);

// The names a command line can start with, in the order --help lists them:
// what the prompt's Tab completes. Kept beside parseCommand, which takes
// exactly these.
const std::vector<std::string>& commandNames();

// The words Tab completes as the argument at `position` (1 the first after
// the name) of the command `name`: the mode names, on and off, torus and
// cube, the coordinates x, y and z, what a sweep moves. Empty where the
// argument is a number or free text.
std::vector<std::string> argumentWords(const std::string& name, size_t position);

// The name in `names` that `word` most likely meant: the one name it begins
// (two letters or more), else the nearest by a slip or two (a letter left
// out, added, changed, or two swapped), not more than half the word; "" when
// none is that near.
std::string nearestName(const std::string& word, const std::vector<std::string>& names);

// What a line that begins with a word no command has is told:
// unknown command "clear"; commands: mode, solid, ...
// with (did you mean "select"?) after the word when one is near.
std::string unknownCommandText(const std::string& word, const std::vector<std::string>& names);
