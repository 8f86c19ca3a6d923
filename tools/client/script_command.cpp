/*
 * Turns one line of text into a ScriptCommand and back, and supplies the words for completion and
 * for messages about unknown names. cleanLine comes first and strips the comment; parseCommand
 * then splits the line into words, takes the first as the name and tries small tables before a
 * longer chain of names. commandText writes the form parseCommand reads, so a change to one side
 * needs the same change on the other. The toggle table and the mode names serve parsing, writing
 * and completion, while commandNames is a separate list that must gain a new command by hand.
 */
#include "tools/client/script_command.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "protocol/protocol.h"
#include "protocol/watch_lines.h"
#include "tools/client/output_formats.h"

namespace {

std::vector<std::string> splitWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        // The cast keeps bytes above 127 from reaching isspace as negative numbers, which it does
        // not allow.
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        size_t start = at;
        while (at < text.size() && !std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        if (at > start)
            words.push_back(text.substr(start, at - start));
    }
    return words;
}

// Plain decimal digits only: no sign, no spaces, no hex.
bool parseNumber(const std::string& word, int low, int high, int* value)
{
    // Nine digits at most give 999999999, which fits an int of 32 bits, so the sum below cannot
    // overflow. Leading zeros count towards the nine: "007" is 7, but ten zeros are refused.
    if (word.empty() || word.size() > 9)
        return false;
    int result = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return false;
        result = result * 10 + (c - '0');
    }
    if (result < low || result > high)
        return false;
    *value = result;
    return true;
}

bool parseRawBytes(const std::string& word, std::string* bytes, std::string* why)
{
    if (!watchUnescape(word, bytes)) {
        *why = "bad escape (write a byte as \\xNN with two hex digits, a backslash as \\\\)";
        return false;
    }
    // The limit applies to the unescaped bytes: \x20 is four characters in the script but one byte
    // here.
    if (bytes->empty() || bytes->size() > static_cast<size_t>(MessageLength)) {
        *why = "raw takes 1 to 4 bytes (a space is \\x20)";
        return false;
    }
    return true;
}

// The toggles, bare or with the word of the state they set.
struct Toggle {
    const char* name;
    ScriptCommandKind kind;
    const char* onWord;   // setTo 1
    const char* offWord;  // setTo 0
    const char* usage;
};

// One row drives parsing, commandText and argumentWords alike. The words must be in lower case, as
// parseCommand lowers the user's word before comparing.
const Toggle toggleCommands[] = {
    {"solid", CommandSolid, "on", "off", "solid takes on, off or nothing (a flip)"},
    {"object", CommandObject, "torus", "cube", "object takes torus, cube or nothing (a flip)"},
    {"controls", CommandControls, "on", "off", "controls takes on, off or nothing (a flip)"},
};

const Toggle& toggleOf(ScriptCommandKind kind)
{
    for (const Toggle& toggle : toggleCommands) {
        if (toggle.kind == kind) {
            return toggle;
        }
    }
    // Reached only for a kind without a row; commandText asks for the three kinds that have one.
    return toggleCommands[0];
}

// The position in the array is the mode's number, so twist is 1 and ffd is 4; NamedModes must
// follow the array's length.
const char* const modeNames[] = {"taper", "twist", "bend", "surface", "ffd"};
constexpr int NamedModes = 5;

std::string lowerCase(const std::string& word)
{
    std::string lower = word;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

bool parseMode(const std::string& word, int* mode)
{
    for (int m = 0; m < NamedModes; ++m) {
        if (lowerCase(word) == modeNames[m]) {
            *mode = m;
            return true;
        }
    }
    // One digit is taken even when it has no name: "7" gives mode 7, and "1" is the same as twist.
    // "12" is refused for its length.
    return word.size() == 1 && parseNumber(word, 0, 9, mode);
}

bool parseCoord(const std::string& word, int* coord)
{
    // The letters are consecutive, so 'y' minus 'x' gives 1. Only lower case is taken, unlike mode
    // names and toggle words.
    if (word == "x" || word == "y" || word == "z") {
        *coord = word[0] - 'x';
        return true;
    }
    return false;
}

bool fail(std::string* why, const char* text)
{
    *why = text;
    return false;
}

// The file word at the start of `rest`: up to the next blank, or between
// double quotes; *after is what follows it.
bool takeFileWord(const std::string& rest, std::string* path, std::string* after)
{
    size_t at = 0;
    while (at < rest.size() && std::isspace(static_cast<unsigned char>(rest[at])))
        ++at;
    if (at == rest.size())
        return false;
    size_t end = 0;
    if (rest[at] == '"') {
        end = rest.find('"', at + 1);
        if (end == std::string::npos || end == at + 1)
            return false;
        *path = rest.substr(at + 1, end - at - 1);
        // Steps past the closing quote, so that *after starts behind it; for "a b.gif" --fps 25
        // that is the blank and --fps 25.
        ++end;
    } else {
        end = at;
        while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end])))
            ++end;
        *path = rest.substr(at, end - at);
    }
    *after = rest.substr(end);
    return true;
}

// picture FILE, shape FILE, film FILE [--fps N], film end.
bool parseOutput(const std::string& name, const std::string& rest, ScriptCommand* parsed,
                 std::string* why)
{
    const OutputKind kind = name == "picture" ? OutputPicture
                            : name == "film"  ? OutputFilm
                                              : OutputShape;
    const std::string usage = name == "film" ? "film takes a file (.gif or .mp4) and --fps N or "
                                               "nothing, or end"
                                             : name + " takes one file (" + outputExtensions(kind) +
                                                   "; \"in quotes\" with blanks in it)";
    std::string after;
    if (!takeFileWord(rest, &parsed->path, &after)) {
        *why = usage;
        return false;
    }
    const std::vector<std::string> words = splitWords(after);
    parsed->kind = name == "picture" ? CommandPicture : name == "film" ? CommandFilm : CommandShape;
    // A bare end closes the film; a quote anywhere in the rest makes it a file name instead, which
    // must then pass the extension check. The emptied path is the mark of film end that
    // commandText and checkFilming look for.
    if (kind == OutputFilm && parsed->path == "end" && rest.find('"') == std::string::npos) {
        parsed->path.clear();
        if (!words.empty()) {
            *why = "film end takes nothing more";
            return false;
        }
        return true;
    }
    // --fps needs exactly its number after it, as in film a.gif --fps 25; alone or with a third
    // word it falls to the usage message. Without it fps stays 0.
    if (kind == OutputFilm && words.size() == 2 && words[0] == "--fps") {
        if (!parseNumber(words[1], 1, HighestFilmRate, &parsed->fps)) {
            *why = "--fps takes 1 ... " + std::to_string(HighestFilmRate) + " frames a second";
            return false;
        }
    } else if (!words.empty()) {
        *why = usage;
        return false;
    }
    const std::string problem = outputProblem(kind, parsed->path);
    if (!problem.empty()) {
        *why = name + " writes a " + outputExtensions(kind) + " file, not " + parsed->path;
        return false;
    }
    return true;
}

}  // namespace

std::string cleanLine(const std::string& line)
{
    size_t end = line.size();
    for (size_t at = 0; at < line.size(); ++at) {
        // A # inside a word stays, so a#b is kept whole, while "mode twist # note" becomes "mode
        // twist". The blank before the # goes with the trimming below.
        if (line[at] == '#' &&
            (at == 0 || std::isspace(static_cast<unsigned char>(line[at - 1])))) {
            end = at;
            break;
        }
    }
    size_t start = 0;
    while (start < end && std::isspace(static_cast<unsigned char>(line[start])))
        ++start;
    while (end > start && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(start, end - start);
}

bool parseCommand(const std::string& text, ScriptCommand* command, std::string* why)
{
    std::vector<std::string> words = splitWords(text);
    if (words.empty())
        return fail(why, "empty command");
    const std::string& name = words[0];
    size_t arguments = words.size() - 1;
    // The command is built aside and copied out only on success, so a failed line leaves *command
    // as it was.
    ScriptCommand parsed;

    struct Plain {
        const char* name;
        ScriptCommandKind kind;
    };
    static const Plain plainCommands[] = {
        {"query", CommandQuery},
        {"quit", CommandQuit},
    };
    for (const Plain& plain : plainCommands) {
        if (name == plain.name) {
            if (arguments != 0)
                return fail(why, "this command takes no arguments");
            parsed.kind = plain.kind;
            *command = parsed;
            return true;
        }
    }

    for (const Toggle& toggle : toggleCommands) {
        if (name != toggle.name) {
            continue;
        }
        // With no word, setTo keeps ToggleOnly and the command is a flip.
        if (arguments > 1) {
            return fail(why, toggle.usage);
        }
        if (arguments == 1) {
            const std::string word = lowerCase(words[1]);
            if (word == toggle.onWord) {
                parsed.setTo = 1;
            } else if (word == toggle.offWord) {
                parsed.setTo = 0;
            } else {
                return fail(why, toggle.usage);
            }
        }
        parsed.kind = toggle.kind;
        *command = parsed;
        return true;
    }

    struct Coded {
        const char* name;
        ScriptCommandKind kind;
    };
    static const Coded codedCommands[] = {
        {"elevation", CommandElevation},
        {"azimuth", CommandAzimuth},
        {"value", CommandValue},
    };
    for (const Coded& coded : codedCommands) {
        if (name == coded.name) {
            // parseNumber is reached only when there is exactly one argument, so words[1] exists.
            // fail copies the text before the temporary string behind c_str goes away.
            if (arguments != 1 ||
                !parseNumber(words[1], LowestValidCode, HighestValidCode, &parsed.number))
                return fail(why, (std::string(coded.name) + " takes one number 0 ... 999").c_str());
            parsed.kind = coded.kind;
            *command = parsed;
            return true;
        }
    }

    if (name == "mode") {
        if (arguments != 1 || !parseMode(words[1], &parsed.number))
            return fail(why, "mode takes taper, twist, bend, surface, ffd or one digit");
        parsed.kind = CommandMode;
    } else if (name == "select") {
        if (arguments != 2)
            return fail(why, "select takes a point and x, y or z");
        // Any point up to 99 passes here; which points exist depends on the mode, which this line
        // alone does not tell.
        if (!parseNumber(words[1], 0, 99, &parsed.number))
            return fail(
                why,
                "the point is a number 0 ... 99 (0 ... 15 on the patch, 0 ... 63 in the lattice)");
        if (!parseCoord(words[2], &parsed.coord))
            return fail(why, "the coordinate is x, y or z");
        parsed.kind = CommandSelect;
    } else if (name == "sweep") {
        if (arguments != 5)
            return fail(why, "sweep takes elevation|azimuth|value FROM TO STEP MS");
        if (words[1] == "elevation")
            parsed.sweepTarget = CommandElevation;
        else if (words[1] == "azimuth")
            parsed.sweepTarget = CommandAzimuth;
        else if (words[1] == "value")
            parsed.sweepTarget = CommandValue;
        else
            return fail(why, "sweep moves elevation, azimuth or value");
        // FROM may be above TO, so 90 to 10 parses as well as 10 to 90.
        if (!parseNumber(words[2], LowestValidCode, HighestValidCode, &parsed.from) ||
            !parseNumber(words[3], LowestValidCode, HighestValidCode, &parsed.to))
            return fail(why, "FROM and TO are numbers 0 ... 999");
        if (!parseNumber(words[4], 1, HighestValidCode, &parsed.step))
            return fail(why, "STEP is a number 1 ... 999");
        if (!parseNumber(words[5], 0, 60000, &parsed.stepMs))
            return fail(why, "MS is a number 0 ... 60000");
        parsed.kind = CommandSweep;
    } else if (name == "wait") {
        if (arguments != 1 || !parseNumber(words[1], 0, 3600000, &parsed.number))
            return fail(why, "wait takes milliseconds 0 ... 3600000");
        parsed.kind = CommandWait;
    } else if (name == "raw") {
        if (arguments != 1)
            return fail(why, "raw takes one word of 1 to 4 bytes (a space is \\x20)");
        if (!parseRawBytes(words[1], &parsed.bytes, why))
            return false;
        parsed.kind = CommandRaw;
    } else if (name == "picture" || name == "film" || name == "shape") {
        // The rest is cut from the text and not put together from words, because a quoted path may
        // hold blanks: "a  b.png" would lose its double space. The first match of name is the
        // first word itself, since only blanks can stand before it.
        if (!parseOutput(name, text.substr(text.find(name) + name.size()), &parsed, why))
            return false;
    } else if (name == "mark") {
        if (arguments != 1)
            return fail(why, "mark takes one name without spaces");
        parsed.bytes = words[1];
        parsed.kind = CommandMark;
    } else {
        *why = unknownCommandText(name, commandNames());
        return false;
    }
    *command = parsed;
    return true;
}

std::string modeName(int mode)
{
    if (mode >= 0 && mode < NamedModes)
        return modeNames[mode];
    return std::to_string(mode);
}

namespace {

const char* targetName(ScriptCommandKind kind)
{
    switch (kind) {
    case CommandElevation:
        return "elevation";
    case CommandAzimuth:
        return "azimuth";
    default:
        return "value";
    }
}

}  // namespace

std::string commandText(const ScriptCommand& command)
{
    const std::string number = std::to_string(command.number);
    // The switch has no default, so a compiler that warns about unhandled enum values can point at
    // a new kind without a text.
    switch (command.kind) {
    case CommandMode:
        return "mode " + modeName(command.number);
    case CommandSolid:
    case CommandObject:
    case CommandControls: {
        const Toggle& toggle = toggleOf(command.kind);
        if (command.setTo == ToggleOnly) {
            return toggle.name;
        }
        return std::string(toggle.name) + " " + (command.setTo ? toggle.onWord : toggle.offWord);
    }
    case CommandElevation:
    case CommandAzimuth:
    case CommandValue:
        return std::string(targetName(command.kind)) + " " + number;
    case CommandQuery:
        return "query";
    case CommandSelect:
        // A coord of 2 gives 'z'. The sum is an int, so the cast is needed to append it as a
        // letter.
        return "select " + number + " " + static_cast<char>('x' + command.coord);
    case CommandSweep:
        return "sweep " + std::string(targetName(command.sweepTarget)) + " " +
               std::to_string(command.from) + " " + std::to_string(command.to) + " " +
               std::to_string(command.step) + " " + std::to_string(command.stepMs);
    case CommandWait:
        return "wait " + number;
    case CommandRaw:
        return "raw " + watchEscape(command.bytes);
    case CommandMark:
        return "mark " + command.bytes;
    case CommandQuit:
        return "quit";
    case CommandPicture:
    case CommandShape:
    case CommandFilm: {
        const char* name = command.kind == CommandPicture ? "picture"
                           : command.kind == CommandShape ? "shape"
                                                          : "film";
        if (command.kind == CommandFilm && command.path.empty())
            return "film end";
        // Blanks need quotes, or the path would end at the first one; a film path that is just end
        // needs them, or it would read back as film end.
        const bool quote = command.path.find_first_of(" \t") != std::string::npos ||
                           (command.kind == CommandFilm && command.path == "end");
        std::string text =
            std::string(name) + " " + (quote ? "\"" + command.path + "\"" : command.path);
        // A rate of 0 is left out, since the parser refuses --fps 0 and leaves 0 when the option
        // is absent.
        if (command.fps > 0)
            text += " --fps " + std::to_string(command.fps);
        return text;
    }
    }
    return "";
}

const std::vector<std::string>& commandNames()
{
    static const std::vector<std::string> names = {
        "mode",  "solid", "object", "controls", "elevation", "azimuth", "value", "query", "select",
        "sweep", "wait",  "raw",    "mark",     "quit",      "picture", "film",  "shape",
    };
    return names;
}

std::vector<std::string> argumentWords(const std::string& name, size_t position)
{
    if (position == 1) {
        if (name == "mode")
            return std::vector<std::string>(modeNames, modeNames + NamedModes);
        if (name == "sweep")
            return {"elevation", "azimuth", "value"};
        for (const Toggle& toggle : toggleCommands) {
            if (name == toggle.name)
                return {toggle.onWord, toggle.offWord};
        }
    }
    if (name == "select" && position == 2)
        return {"x", "y", "z"};
    return {};
}

namespace {

// The edits that turn one word into the other: a letter left out, added or
// changed, or two neighbours swapped.
size_t slips(const std::string& one, const std::string& other)
{
    // table[i][j] holds the fewest edits between the first i letters of one and the first j of
    // other; the extra row and column stand for an empty beginning.
    std::vector<std::vector<size_t>> table(one.size() + 1,
                                           std::vector<size_t>(other.size() + 1, 0));
    for (size_t i = 0; i <= one.size(); ++i)
        table[i][0] = i;
    for (size_t j = 0; j <= other.size(); ++j)
        table[0][j] = j;
    for (size_t i = 1; i <= one.size(); ++i) {
        for (size_t j = 1; j <= other.size(); ++j) {
            const size_t changed = one[i - 1] == other[j - 1] ? 0 : 1;
            size_t best =
                std::min({table[i - 1][j] + 1, table[i][j - 1] + 1, table[i - 1][j - 1] + changed});
            // Swapped neighbours cost one edit instead of two changes: "quti" is one slip from
            // "quit". The tests for i and j above 1 keep the look two back inside the table.
            if (i > 1 && j > 1 && one[i - 1] == other[j - 2] && one[i - 2] == other[j - 1])
                best = std::min(best, table[i - 2][j - 2] + 1);
            table[i][j] = best;
        }
    }
    return table[one.size()][other.size()];
}

}  // namespace

std::string nearestName(const std::string& word, const std::vector<std::string>& names)
{
    const std::string lower = lowerCase(word);
    std::vector<std::string> begun;
    for (const std::string& name : names) {
        // The names are not lowered, so they must come in lower case. "se" begins only select and
        // settles it; "qu" begins both query and quit, so the choice passes to the slip count.
        if (lower.size() >= 2 && name.compare(0, lower.size(), lower) == 0)
            begun.push_back(name);
    }
    if (begun.size() == 1)
        return begun[0];
    std::string nearest;
    // Starting one above half the word's length lets at most half its letters be slips: "slect"
    // has 5, so up to 2 pass, and select wins with 1.
    size_t fewest = lower.size() / 2 + 1;
    for (const std::string& name : names) {
        const size_t count = slips(lower, name);
        // The count must be strictly lower, so the earlier name in the list wins a tie. The limit
        // of 2 is what holds for long words.
        if (count < fewest && count <= 2) {
            fewest = count;
            nearest = name;
        }
    }
    return nearest;
}

std::string unknownCommandText(const std::string& word, const std::vector<std::string>& names)
{
    std::string text = "unknown command \"" + word + "\"";
    const std::string near = nearestName(word, names);
    if (!near.empty())
        text += " (did you mean \"" + near + "\"?)";
    text += "; commands:";
    for (size_t at = 0; at < names.size(); ++at)
        text += (at ? ", " : " ") + names[at];
    return text;
}

ScriptCommand commandOf(ScriptCommandKind kind, int number, int coord)
{
    // The other fields keep their defaults, so commandOf(CommandSolid) is a bare flip.
    ScriptCommand made;
    made.kind = kind;
    made.number = number;
    made.coord = coord;
    return made;
}
