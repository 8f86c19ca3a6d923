/*
 * Turns the command line into a RemoteOptions and supplies the texts that explain it. parseOptions
 * makes one pass over the arguments, sorting them into options and script commands, and stops at
 * the first fault with a reason. remoteWatchPort then settles which watch port to ask, which needs
 * the final --port value and so comes after parsing. The help is put together from fixed pieces
 * around the command summary, the default port and the examples that suit the system.
 */
#include "tools/remote/remote_options.h"

#include <cstdlib>
#include <cstring>

#include "platform/system_texts.h"
#include "protocol/session_ports.h"
#include "tools/client/option_values.h"
#include "tools/client/viewer_link.h"

// Fills *options as it goes, so after a false return it may hold the values read before the fault
// and should not be used. Fields whose options are absent keep what the caller's struct came with.
// A repeated --host, --port, --watch or timeout replaces the earlier value, while a second -f is
// refused. --help does not end the pass: a bad option after it still makes the call fail.
bool parseOptions(int argc, char** argv, RemoteOptions* options, std::string* why)
{
    bool optionsEnded = false;
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        // An empty word and a lone "-" count as commands, as does everything after "--". A word
        // such as "-5" outside that stretch is taken for an option and refused below as unknown.
        if (optionsEnded || word.empty() || word[0] != '-' || word == "-") {
            options->commands.push_back(word);
            continue;
        }
        // Only the first "--" is swallowed. A later one meets optionsEnded in the test above and
        // is kept as a command.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        // The flags without a value are matched as whole words before any splitting at "=", so
        // "--help=yes" does not match here and ends as an unknown option.
        if (word == "--help" || word == "-h") {
            options->help = true;
            continue;
        }
        if (word == "--progress") {
            options->progress = true;
            continue;
        }
        // --name VALUE and --name=VALUE alike; -f FILE.
        std::string name = word;
        std::string value;
        // Kept apart from value being empty: "--host=" has an inline value that is empty, and must
        // not take the next argument in its place.
        bool inlineValue = false;
        size_t equals = word.find('=');
        // The split is at the first "=", so "--host=a=b" gives the name "--host" and the value
        // "a=b". The short option is left whole: "-f=x" stays one word and is refused as unknown.
        if (word.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
            inlineValue = true;
        }
        // The name is checked before a value is fetched, so a mistyped last option is called
        // unknown instead of lacking a value. A new option with a value has to be added to this
        // list as well as to the chain below, whose final else takes whatever is left to be -f.
        if (name != "--host" && name != "--port" && name != "--connect-timeout" &&
            name != "--reply-timeout" && name != "--watch" && name != "-f") {
            *why = "unknown option " + word;
            return false;
        }
        if (!inlineValue) {
            if (at + 1 >= argc) {
                *why = name + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it starts with a dash, which is
            // what lets "-f -" name standard input. Moving at forward keeps the loop from reading
            // the value again as a command or an option.
            value = argv[++at];
        }
        if (name == "--host") {
            if (value.empty()) {
                *why = "--host needs a name or an address";
                return false;
            }
            options->host = value;
        } else if (name == "--port") {
            if (!parsePort(value, &options->port)) {
                *why = "--port takes 1 ... 65535, not " + value;
                return false;
            }
        } else if (name == "--watch") {
            if (value == "none") {
                // -1 records an explicit none. It has to differ from 0, which remoteWatchPort
                // reads as no choice made and answers with a port derived from --port.
                options->watch = -1;
            } else if (!parsePort(value, &options->watch)) {
                *why = "--watch takes 1 ... 65535 or none, not " + value;
                return false;
            }
        } else if (name == "--connect-timeout" || name == "--reply-timeout") {
            // Both timeouts share one parser and one message; only the field written to differs.
            double* seconds = name == "--connect-timeout" ? &options->connectTimeoutSeconds
                                                          : &options->replyTimeoutSeconds;
            if (!parseSeconds(value, seconds)) {
                *why = name + " takes seconds, not " + value;
                return false;
            }
        } else {
            if (options->fromFile) {
                *why = "only one -f";
                return false;
            }
            // A flag of its own, because the file name may be an empty string and so cannot tell
            // whether -f was given.
            options->fromFile = true;
            options->scriptFile = value;
        }
    }
    // Tested after the loop because commands may stand before or after -f, and neither order is
    // known to clash until all arguments are read.
    if (options->fromFile && !options->commands.empty()) {
        *why = "give commands as arguments or with -f, not both";
        return false;
    }
    return true;
}

// Returns the port to ask, or 0 when nothing is to be asked, so 0 means something else here than
// in options.watch. A stored -1 becomes 0, a stored 60000 is returned as it is, and a stored 0
// gives the port that belongs to options.port. Deriving it here instead of during parsing makes
// the order of --watch and --port irrelevant.
int remoteWatchPort(const RemoteOptions& options)
{
    if (options.watch != 0) {
        return options.watch < 0 ? 0 : options.watch;
    }
    return sessionWatchPortFor(options.port);
}

// One string literal, so the pointer stays valid for the whole run and must not be freed. The
// pieces join without a break, and a line of output ends only where "\n" is written, so the
// wrapping in the source does not show the wrapping on the screen. The sweep line's pattern ends
// with TO even when the steps miss it: 0 to 999 by 50 gives 0, 50, ... 950, which is twenty
// values, then 999, the 21 frames that an example in remoteHelpText counts.
const char* remoteCommandSummary()
{
    return "  mode taper|twist|bend|surface|ffd|N   set the display mode (N: 0 ... 4; names in any "
           "case)\n"
           "  solid on|off | object torus|cube | controls on|off\n"
           "                                         set solid/wire, torus/cube, the control "
           "overlay;\n"
           "                                         sent only when the viewer stands otherwise\n"
           "  solid | object | controls              flip them, whatever they show\n"
           "  elevation V | azimuth V                camera elevation, model rotation, degrees 0 "
           "... 999\n"
           "  value V                                set the edited parameter or coordinate, code "
           "0 ... 999\n"
           "  query                                  taper/bend: switch amount <-> centre, print "
           "its code\n"
           "  select P x|y|z                         surface (P 0 ... 15) / ffd (P 0 ... 63): "
           "select a\n"
           "                                         coordinate, print its code (499 = at rest)\n"
           "  sweep elevation|azimuth|value FROM TO STEP MS\n"
           "                                         send FROM, FROM+-STEP, ..., TO, one every MS "
           "ms\n"
           "  wait MS                                pause\n"
           "  raw BYTES                              1 to 4 bytes in one write, \\xNN escapes, "
           "\\\\ a backslash\n"
           "  mark NAME                              print \"mark NAME\", send nothing\n"
           "  picture FILE                           the viewer's window as a PNG, once every\n"
           "                                         message before it is drawn\n"
           "  film FILE [--fps N] ... film end       an animation (.gif, or .mp4 through ffmpeg):\n"
           "                                         one frame for each change drawn, at the\n"
           "                                         session's pace or N frames a second\n"

           "  shape FILE                             the model as the shaders draw it: .obj, "
           ".ply,\n"
           "                                         .stl or .glb\n"
           "  quit                                   end the viewer\n";
}

// Builds the text anew on each call and returns it by value. The local array named options is help
// text and has nothing to do with RemoteOptions.
std::string remoteHelpText()
{
    static const char head[] =
        "usage: plasticarium-remote [options] [COMMAND ...]\n"
        "       plasticarium-remote [options] -f FILE|-\n"
        "\n"
        "Drives the Plasticarium viewer over its control link (TCP, four-byte messages).\n"
        "Commands come one per argument, or one per line from FILE (- for standard\n"
        "input, which is also read when no commands are given and it is no terminal),\n"
        "or, with no commands and standard input a terminal, from a prompt. Blank\n"
        "lines and # comments, whole-line or after a command, are skipped.\n"
        "\n"
        "Commands:\n";
    // Ends inside an open parenthesis: the default port is put in after it, and tail begins with
    // the closing one. Text added at the end of this piece or at the start of the next would land
    // beside the number.
    static const char options[] = "\n"
                                  "Options:\n"
                                  "  --host NAME             the viewer's host (127.0.0.1)\n"
                                  "  --port N                its port (";
    // Only the --port default is filled in from a constant. The timeouts 10 and 2 and the ports
    // named here are plain text, so a change to those values elsewhere does not reach this help
    // and has to be repeated by hand.
    static const char tail[] =
        ")\n"
        "  --connect-timeout S     keep trying to connect for S seconds (10), then exit 1;\n"
        "                          a second in, it says once what it waits for\n"
        "  --reply-timeout S       wait S seconds for a reply that is due (2), then exit 1\n"
        "  --watch N|none          the watch port of a hub at --host, asked for the state\n"
        "                          of the session it holds (55557 for --port 55555 or\n"
        "                          55556, else the port after --port; none: ask nothing)\n"
        "  -f FILE                 read the script from FILE, - for standard input\n"
        "  --progress              print each mark as the script's progress, \"stage N of\n"
        "                          M: NAME\" (M the script's marks), and no replies: what\n"
        "                          a person watching a tour reads\n"
        "  --help                  this text\n"
        "\n"
        "The viewer serves one client for its whole run, and some messages it never\n"
        "answers (a query in the twist mode, anything in a mode outside 0 ... 4, a point\n"
        "outside the net). So a script is checked whole before connecting: a bad line is\n"
        "reported as \"line N: TEXT: WHY\", nothing is sent and the exit status is 2,\n"
        "leaving the viewer free for a corrected run. The client follows the state its\n"
        "own messages set (mode, toggles, which parameter a query selected), so it waits\n"
        "for exactly the replies that are due and prints each as three digits on a line.\n"
        "After raw it can no longer be sure: it prints whatever arrives within the reply\n"
        "timeout, and later queries print a reply if one comes, until a mode command\n"
        "makes the state known again (solid on and the like are refused after raw: use\n"
        "the bare toggles). At the prompt a bad line is refused as \"TEXT: WHY\" (a\n"
        "word that is no command with the commands and the nearest one), Tab\n"
        "completes commands and their words (mode names, on/off, torus/cube, x y z),\n"
        "and the session goes on; end it with quit (which ends the viewer) or\n"
        "with end-of-file (the viewer runs on). Without quit the viewer keeps running\n"
        "after the client leaves, but it takes no second client.\n"
        "\n"
        "Through plasticarium-hub many clients share one viewer, whose state is then\n"
        "what they made it: a launched session's hub takes them on 55555, a hub\n"
        "started by hand on 55556 (--port 55556). The client asks the session's watch\n"
        "(--watch) for that state, follows it up to its own join, and checks the\n"
        "script against it (a bad line's report then names the session's state, and\n"
        "nothing is sent); when nothing there answers as a hub, the state is a fresh\n"
        "viewer's. What other clients change while the script runs is not followed.\n"
        "Only the session's owner may end it: the hub refuses a guest's quit, which\n"
        "then fails with status 1.\n"
        "\n"
        "picture, film and shape write files on this machine: the picture is read from\n"
        "the viewer's window on this display, or, joined to a session's hub, taken by the\n"
        "hub beside the viewer; a FILE with blanks goes \"in quotes\". A file\n"
        "is written whole or not at all, and one that cannot be written ends the script\n"
        "with status 1.\n"
        "\n"
        "Exit status: 0 done, 1 no connection, a due reply missing or a file not written,\n"
        "2 bad script or usage.\n"
        "\n"
        "Examples:\n";
    // As each system's prompt quotes and names folders.
    static const char examples[] =
        "  plasticarium-remote 'mode surface' 'select 5 z' 'value 520' 'select 5 z'\n"
        "      prints 499, then 519: point 5 of the patch raised by 0.21\n"
        "  plasticarium-remote 'mode taper' 'sweep value 0 999 10 20' query 'value 800'\n"
        "      tapers the torus fully, then moves the taper centre; query prints 499\n"
        "  plasticarium-remote 'sweep elevation 0 720 5 15' 'sweep azimuth 0 360 5 15'\n"
        "  plasticarium-remote -f examples/tour.txt\n"
        "  printf 'mode ffd\\nselect 63 z\\nvalue 700\\n' | plasticarium-remote -f -\n"
        "  plasticarium-remote 'raw S' 'raw \\x30\\x39\\x30\\x30'\n"
        "      a status query read short, then mode 9 (nothing drawn)\n"
        "  plasticarium-remote 'mode twist' solid 'film twist.gif' 'sweep value 0 999 50 40' \\\n"
        "      'film end' 'picture twisted.png'\n"
        "      an animation of the twist, 21 frames, then a picture of its end\n"
        "  plasticarium-remote quit\n";
    // Uses double quotes around commands, backslashes in paths, and type in place of printf to
    // feed a script through a pipe. Each backslash is doubled in the source, so the reader sees
    // \x30 as it must be typed; a single one would put the character 0 into the help.
    static const char windowsExamples[] =
        "  plasticarium-remote \"mode surface\" \"select 5 z\" \"value 520\" \"select 5 z\"\n"
        "      prints 499, then 519: point 5 of the patch raised by 0.21\n"
        "  plasticarium-remote \"mode taper\" \"sweep value 0 999 10 20\" query \"value 800\"\n"
        "      tapers the torus fully, then moves the taper centre; query prints 499\n"
        "  plasticarium-remote \"sweep elevation 0 720 5 15\" \"sweep azimuth 0 360 5 15\"\n"
        "  plasticarium-remote -f examples\\tour.txt\n"
        "  type examples\\presets\\ffd-leaning-cube.txt | plasticarium-remote -f -\n"
        "  plasticarium-remote \"raw S\" \"raw \\x30\\x39\\x30\\x30\"\n"
        "      a status query read short, then mode 9 (nothing drawn)\n"
        "  plasticarium-remote quit\n";
    // The first operand must be a std::string, since two char pointers cannot be added; from there
    // each piece is appended in reading order. The choice of examples needs its parentheses
    // because + binds tighter than ?:.
    return std::string(head) + remoteCommandSummary() + options + std::to_string(DefaultPort) +
           tail + (helpForWindows() ? windowsExamples : examples);
}
