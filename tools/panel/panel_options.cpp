/*
 * Turns the panel's command line into a PanelOptions and holds the help and key texts.
 * parsePanelOptions walks argv once: at each word the toolkit's options are tried first, then the
 * flags without a value, then the options that take one, as --name value or --name=value. The
 * clash between --launch and a given host or port is looked for after the walk. Nothing is printed
 * here: problems and help go back to the caller as text.
 */
#include "tools/panel/panel_options.h"

#include "platform/system_texts.h"
#include "platform/toolkit_options.h"
#include "tools/client/viewer_link.h"

// Stops at the first bad word and leaves in *options what was read before it, so *options is
// complete only after true. A repeated option overwrites the earlier value.
bool parsePanelOptions(int argc, char** argv, PanelOptions* options, std::string* why)
{
    for (int at = 1; at < argc; ++at) {
        std::string word = argv[at];
        // Below zero means a toolkit option whose value is missing, zero a word that is not the
        // toolkit's, and above zero the number of words the option takes up.
        int toolkit = toolkitOptionWords(argc, argv, at);
        if (toolkit < 0) {
            *why = word + " needs a value";
            return false;
        }
        if (toolkit > 0) {
            if (word == "-display")
                options->display = argv[at + 1];
            if (word == "-geometry")
                options->geometryGiven = true;
            // The loop's own ++at counts one of the words: a two-word option at 1 moves at to 2
            // here and to 3 for the next round.
            at += toolkit - 1;
            continue;
        }
        if (word == "--help" || word == "-h") {
            options->help = true;
            continue;
        }
        if (word == "--launch") {
            options->launch = true;
            continue;
        }
        std::string name = word;
        std::string value;
        size_t equals = word.find('=');
        // Split at the first equals sign, so a value may hold more of them: --script=a=b gives
        // --script and a=b.
        bool inlineValue = word.compare(0, 2, "--") == 0 && equals != std::string::npos;
        if (inlineValue) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        // Checked before a value is looked for, so a misspelt last word is called unknown, not
        // short of a value. --launch=1 ends here too, since the flag above matches only the bare
        // word.
        if (name != "--host" && name != "--port" && name != "--script" && name != "--pictures" &&
            name != "--size") {
            *why = "unknown option " + word;
            return false;
        }
        if (!inlineValue) {
            if (at + 1 >= argc) {
                *why = name + " needs a value";
                return false;
            }
            value = argv[++at];
        }
        // Catches --port= as well as an empty argument after the name.
        if (value.empty()) {
            *why = name + " needs a value";
            return false;
        }
        if (name == "--host") {
            options->host = value;
            // Kept apart from the value, so that a host equal to the default still counts as given
            // in the --launch check below.
            options->hostGiven = true;
        } else if (name == "--port") {
            if (!parsePort(value, &options->port)) {
                *why = "--port takes 1 ... 65535, not " + value;
                return false;
            }
            options->portGiven = true;
        } else if (name == "--size") {
            if (!parseWindowSize(value, &options->viewerWidth, &options->viewerHeight)) {
                *why = windowSizeProblem("--size", value);
                return false;
            }
            options->sizeGiven = true;
        } else if (name == "--pictures") {
            options->picturesFolder = value;
        } else {
            // Only --script is left of the names let through above. A new option needs its name
            // there and its own branch before this one, or its value would land in scriptFile.
            options->scriptFile = value;
        }
    }
    // A launched session has its own ports, on this machine.
    if (options->launch && (options->portGiven || options->hostGiven)) {
        *why = "--launch starts or joins the session on this machine's own ports: give --host "
               "and --port without it";
        return false;
    }
    return true;
}

// A string literal, so the pointer stays valid for the whole run. The help text takes this line in
// whole but also names F12, f and q in its own prose, so changing those keys touches both.
const char* panelKeySummary()
{
    return "keys: 1-5 mode, w o c solid/cube/overlay, a amount/centre; v e t pick "
           "a slider: arrows 1, PgUp/PgDn 10, Backspace rest; [ ] point, x y z "
           "coordinate, n reset net, h reset view, k keep camera; Ctrl+Z/Y "
           "undo/redo; s save, p play, Esc stop, r new rec., l real-time; m "
           "presets, F12 picture, f animation, d session; q quit, g start viewer";
}

// The default ports and the 600x360 size are typed into the text, not taken from PanelOptions, so
// a changed default has to be changed here too.
std::string panelHelpText()
{
    // The first piece is made a std::string because two bare literals cannot be added. The
    // conditional pieces need their parentheses, since + binds tighter than ?:.
    return std::string(
               "usage: plasticarium-panel [--host NAME] [--port N] [--launch] [--script FILE]\n"
               "                          [--pictures DIR] [--size WxH]\n"
               "\n"
               "A control panel for the Plasticarium viewer: buttons and sliders for every\n"
               "message of its control link, the viewer's replies shown, and what you do\n"
               "recorded as a plasticarium-remote script.\n"
               "\n"
               "Options:\n"
               "  --host NAME     the viewer's host (127.0.0.1)\n"
               "  --port N        its port (55555, where a launched session's hub takes\n"
               "                  its clients; 55556 for a hub started by hand). Through\n"
               "                  a hub the panel follows what every client does, from\n"
               "                  the session's watch (55557)\n"
               "  --launch        start a session on this desktop from this program's\n"
               "                  folder: the hub on port 55555, the one every client\n"
               "                  knows, the viewer behind it on 127.0.0.1:55554\n"
               "                  (--sleep-when-idle), then this panel on the hub as the\n"
               "                  session's owner. When a launched session runs already,\n"
               "                  join it; a panel of the user who launched it takes the\n"
               "                  owner's place back once it is free, and while that\n"
               "                  user's panel is open brings it to the front instead\n"
               "  --script FILE   the file Save script writes and Play script reads\n") +
           (helpForWindows()
                ? "                  (%APPDATA%\\plasticarium\\plasticarium-session.txt); Save\n"
                  "                  asks before it writes over a file and never writes over\n"
                  "                  the one Play read\n"
                  "  --pictures DIR  the folder Save picture (F12) writes PNG files into, and\n"
                  "                  Record animation (f) GIF files (the\n"
                  "                  user's Pictures folder); made when missing\n"
                : "                  ($XDG_DATA_HOME/plasticarium/plasticarium-session.txt,\n"
                  "                  else ~/.local/share/plasticarium/...); Save asks before\n"
                  "                  it writes over a file and never writes over the one Play\n"
                  "                  read\n"
                  "  --pictures DIR  the folder Save picture (F12) writes PNG files into, and\n"
                  "                  Record animation (f) GIF files (the\n"
                  "                  user's pictures folder, `xdg-user-dir PICTURES`, else\n"
                  "                  ~/Pictures/plasticarium); made when missing\n") +
           "  --size WxH      the viewer's window size (600x360): the panel stands right\n"
           "                  of it, and --launch starts the viewer at it. Without it\n"
           "                  the panel stands right of the viewer's window when one\n"
           "                  is open\n"
           "  --help          this text\n"
           "\n" +
           toolkitOptionsHelp() + "-geometry places the panel's own window instead of --size.\n" +
           "\n"
           "The panel keeps trying to connect until the viewer listens. It then puts the\n"
           "viewer in its start state (the taper mode) and asks it two status queries;\n"
           "a viewer that does not answer already serves another client (it reads only\n"
           "its first one) and must be restarted. Through the hub it reads the session's\n"
           "state from the hub's watch instead and changes nothing. Closing the panel\n"
           "leaves the viewer (and the hub) running, as any client leaving does; Quit\n"
           "viewer (q) ends it, and in a session --launch started, the hub and the\n"
           "panel too unless you keep the panel. The hub refuses a guest's quit: only\n"
           "the session's owner may end it.\n"
           "\n"
           "Keys (outside the script file field):\n" +
           panelKeySummary() +
           "\n"
           "\n"
           "Choosing a mode, the same one included, resets it as the viewer does.\n" +
           (helpForWindows() ? "See docs\\panel.html in its folder" : "See docs/panel.md") +
           " for what each control sends.\n";
}
