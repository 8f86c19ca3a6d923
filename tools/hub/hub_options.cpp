/*
 * Turns the command line into a HubOptions and supplies the --help text. parseHubOptions splits
 * each argument into a name and a value and hands the pair to takeValue, which checks it and
 * stores it in the caller's struct. Once every argument is in, the watch port is worked out by
 * watchPort and checked against --listen. The first failure ends the parsing with a reason in
 * *why, which main prints before it exits with 2; the options may be half filled by then and are
 * not to be used.
 */
#include "tools/hub/hub_options.h"

#include "platform/system_texts.h"
#include "tools/client/option_values.h"
#include "tools/client/viewer_link.h"

namespace {

// Checks and stores one option, matched by its exact name. An option added here that takes its
// value from the next word must also join the list of names in parseHubOptions; otherwise only its
// --name=VALUE form would deliver the value, and --name VALUE would arrive here with an empty one.
bool takeValue(const std::string& name, const std::string& value, HubOptions* options,
               std::string* why)
{
    // Holds the parsed byte count until it has passed its range check, so a refused
    // --client-buffer leaves the field as it was.
    long count = 0;
    if (name == "--host" || name == "--bind") {
        // An empty value comes from "--host=" or from an empty argument after the name. Whether
        // the name resolves is not looked at here: the text is kept as given.
        if (value.empty()) {
            *why = name + " needs a name or an address";
            return false;
        }
        (name == "--host" ? options->host : options->bind) = value;
    } else if (name == "--port" || name == "--listen" || name == "--watch") {
        // Picks the field to fill, so the three ports share one check and one message.
        int* port = name == "--port"     ? &options->port
                    : name == "--listen" ? &options->listen
                                         : &options->watch;
        if (!parsePort(value, port)) {
            *why = name + " takes 1 ... 65535, not " + value;
            return false;
        }
    } else if (name == "--connect-timeout") {
        if (!parseSeconds(value, &options->connectTimeoutSeconds)) {
            *why = name + " takes seconds, not " + value;
            return false;
        }
    } else if (name == "--quit") {
        // Both spellings are checked before the assignment, because the choice below takes every
        // word but "owner" as "anyone". A third rule must be added in both places, or it would be
        // stored as QuitByAnyone.
        if (value != "owner" && value != "anyone") {
            *why = "--quit takes owner or anyone, not " + value;
            return false;
        }
        options->quit = value == "owner" ? QuitByOwner : QuitByAnyone;
    } else if (name == "--guests") {
        // As for --quit, the check comes first: past it, anything but "drive" means GuestsWatch.
        if (value != "drive" && value != "watch") {
            *why = "--guests takes drive or watch, not " + value;
            return false;
        }
        options->guests = value == "drive" ? GuestsDrive : GuestsWatch;
    } else if (name == "--owner-key") {
        // An empty ownerKeyFile means that no key is wanted, so "--owner-key=" let through would
        // silently make the first client the owner instead of asking for a key.
        if (value.empty()) {
            *why = "--owner-key needs a file";
            return false;
        }
        // Only the name is kept; the parsing neither creates nor opens the file.
        options->ownerKeyFile = value;
    } else if (name == "--record") {
        // Refused for the same reason as an empty key file: "" in recordFile stands for no
        // recording, and the session would go unrecorded without a word.
        if (value.empty()) {
            *why = "--record needs a file";
            return false;
        }
        options->recordFile = value;
    } else if (name == "--client-buffer") {
        // The upper bound, 1L << 30, is the 1073741824 of the message, and it fits a 32-bit long.
        // Change the two together.
        if (!parseCount(value, 1L << 30, &count)) {
            *why = name + " takes a number of bytes 1 ... 1073741824, not " + value;
            return false;
        }
        options->clientBuffer = count;
    } else {
        *why = "unknown option " + name;
        return false;
    }
    return true;
}

}  // namespace

// Reads the arguments from left to right, and a repeated option overwrites the earlier one:
// "--port 6000 --port 7000" leaves 7000. Nothing is reset first, so the defaults are those of the
// struct passed in; *why is written only on failure.
bool parseHubOptions(int argc, char** argv, HubOptions* options, std::string* why)
{
    for (int at = 1; at < argc; ++at) {
        const std::string word = argv[at];
        // Help does not end the parsing: "--help --bogus" is still bad usage, and the port check
        // at the end applies as well. Only the bare word counts, so "--help=1" ends as an unknown
        // option.
        if (word == "--help" || word == "-h") {
            options->help = true;
            continue;
        }
        // A word shorter than two characters, even an empty one, compares unequal here and is
        // refused, as is a single-dash word such as "-p". A bare "--" passes and is then refused
        // by takeValue as an unknown option.
        if (word.compare(0, 2, "--") != 0) {
            *why = "unexpected argument " + word;
            return false;
        }
        // --name VALUE and --name=VALUE alike.
        std::string name = word;
        std::string value;
        // Only the first equals sign splits: "--record=a=b" gives the name "--record" and the
        // value "a=b".
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            name = word.substr(0, equals);
            // With nothing after the sign, as in "--host=", this gives an empty string, which
            // takeValue has to judge.
            value = word.substr(equals + 1);
        } else if (name == "--host" || name == "--port" || name == "--connect-timeout" ||
                   name == "--listen" || name == "--bind" || name == "--watch" ||
                   name == "--client-buffer" || name == "--quit" || name == "--guests" ||
                   name == "--owner-key" || name == "--record") {
            // Only the names listed above take the next word. An unknown option takes none, so it
            // is reported as unknown even when it comes last.
            if (at + 1 >= argc) {
                *why = name + " needs a value";
                return false;
            }
            // Steps past the value so the loop does not read it as an option. The word is taken
            // whatever it looks like: "--host --port 5" makes "--port" the host, and "5" is then
            // refused as an unexpected argument.
            value = argv[++at];
        }
        if (!takeValue(name, value, options, why)) {
            return false;
        }
    }
    // Waits until the loop is over, since --listen and --watch may come in either order and an
    // unset watch port depends on the final --listen.
    const int watch = watchPort(*options);
    // A derived port can fail too: "--listen 65535" without --watch leads to the port after it,
    // 65536, which is out of range. That is why the message points to --watch even when the user
    // never gave it.
    if (watch < 1 || watch > HighestPort || watch == options->listen) {
        *why = "the watch port must differ from --listen and lie within 1 ... 65535 (use --watch)";
        return false;
    }
    return true;
}

// Works the port out afresh and stores nothing: options.watch stays 0 when --watch was not given,
// so code that needs the real port must call this rather than read the field.
int watchPort(const HubOptions& options)
{
    return options.watch != 0 ? options.watch : sessionWatchPortFor(options.listen);
}

// Builds the text by joining literals; the leading std::string is what lets + join them, and each
// choice needs its parentheses because + binds tighter than ?:. The ports and defaults are typed
// into the text, not taken from HubOptions, so a changed default must be changed here too.
std::string hubHelpText()
{
    // Asked once, so the pointer to the documentation, the account of a launched session and the
    // examples all suit the same system.
    const bool windows = helpForWindows();
    return std::string(
               "usage: plasticarium-hub [options]\n"
               "\n"
               "Holds the Plasticarium viewer's one client link and shares it: any number of\n"
               "clients connect to the hub instead, each speaking the viewer's own protocol\n"
               "(four-byte messages, three-digit replies), and come and go as they like.\n"
               "\n"
               "- Each client's whole four-byte messages go to the viewer in its order, the\n"
               "  clients taking turns, and only a few at a time are left unhandled in the\n"
               "  viewer: whatever one client floods, the others' queries wait a few\n"
               "  frames. Bytes short of a whole message wait for the rest, and are dropped\n"
               "  if the client leaves first, so nobody's messages are ever read shifted.\n"
               "- Each reply goes back to the client whose query caused it. The hub follows\n"
               "  the viewer's state, so a query the viewer never answers (in the twist mode,\n"
               "  a point outside the net) holds nobody up.\n"
               "- The session has an owner: the client that shows the session's key (see\n"
               "  --owner-key) or, without a key, the hub's first client. A guest's quit is\n"
               "  refused, not forwarded, and the hub says so on its console and its watch;\n"
               "  the owner's quit ends the viewer, and the hub then closes every connection\n"
               "  and exits 0. A client leaving changes nothing for the others.\n"
               "- A client that sends faster than the viewer takes, or stops reading its\n"
               "  replies (more than --client-buffer bytes wait for it), is read no further\n"
               "  for the time being: TCP holds it back, and nothing is dropped. A client that\n"
               "  ends its sending side still gets its replies. A watcher that stops\n"
               "  reading is dropped once more than --client-buffer bytes wait for it: the\n"
               "  hub never waits on anyone. Accepted connections have keep-alive.\n"
               "- The watch port tells every event as a line of text: the state when you\n"
               "  connect, then each message with its sender, each reply, each refusal, joins,\n"
               "  leaves and the owner (") +
           (windows ? "docs\\protocol.html, \"The session hub\").\n"
                    : "docs/protocol.md, \"The session hub\"; try\n"
                      "  nc 127.0.0.1 55557).\n") +
           "\n"
           "The hub takes its ports before it connects to the viewer, so a hub that cannot\n"
           "start leaves the viewer free. It must be the viewer's first client, since it\n"
           "follows the state from a fresh viewer's. In a launched session (" +
           (windows
                ? "the Start\n"
                  "menu's Plasticarium, or plasticarium-panel --launch) the hub takes the\n"
                  "clients on 55555, the port every client knows, in front of the\n"
                : "scripts/run,\n"
                  "plasticarium-panel --launch, the desktop entry, the Windows Start menu) the\n"
                  "hub takes the clients on 55555, the port every client knows, in front of "
                  "the\n") +
           "viewer on the loopback address's port 55554; started by hand with its\n"
           "defaults it reaches the viewer on 55555 and takes clients on 55556. Either\n"
           "way its watch is on 55557.\n"
           "\n"
           "Options:\n"
           "  --host NAME            the viewer's host (127.0.0.1)\n"
           "  --port N               the viewer's port (55555)\n"
           "  --connect-timeout S    keep trying to reach the viewer for S seconds (10),\n"
           "                         and wait as long (2 s at least) for its answer to\n"
           "                         two queries that leave it as it was; then exit 1\n"
           "  --listen N             the port clients connect to (55556)\n"
           "  --bind ADDR            the address the hub listens on (127.0.0.1; 0.0.0.0\n"
           "                         for every address: anyone who reaches it can drive\n"
           "                         the viewer)\n"
           "  --watch N              the watch port (55557 for --listen 55555 or 55556,\n"
           "                         else the one after --listen)\n"
           "  --client-buffer B      bytes held for a client that does not read before the\n"
           "                         hub reads no more from it, and for a watcher before\n"
           "                         it is dropped (65536)\n"
           "  --quit owner|anyone    whose quit ends the viewer: the owner's alone\n"
           "                         (owner), or any client's (anyone)\n"
           "  --guests drive|watch   whether the clients but the owner may drive the\n"
           "                         viewer (drive) or only watch it (watch: every\n"
           "                         message of theirs is refused)\n"
           "  --owner-key FILE       write a new secret key into FILE, which only you may\n"
           "                         read, and make the client that shows it the owner\n"
           "                         whenever no owner is connected (a panel of yours\n"
           "                         that joins with --launch does); FILE goes when the\n"
           "                         hub ends. Without it the first client is the owner\n"
           "  --record FILE          write the whole session into FILE, a new file (never\n"
           "                         one that is there), as a plasticarium-remote script:\n"
           "                         every client's messages as commands, with waits for\n"
           "                         the pauses; plasticarium-remote -f FILE plays it into\n"
           "                         a fresh viewer\n"
           "  --help                 this text\n"
           "\n"
           "It prints one line when it is ready and one for each client that joins or\n"
           "leaves, for the owner and for each refusal.\n"
           "\n"
           "Exit status: 0 the viewer ended (after a quit, or closed), 1 the viewer could\n"
           "not be reached, or a port, the key file or the record not taken, 2 bad\n"
           "usage.\n"
           "\n"
           "Examples:\n" +
           (windows ? "  start plasticarium\n"
                      "  start plasticarium-hub\n"
                      "  start plasticarium-panel --port 55556\n"
                      "      the first client: the owner\n"
                      "  plasticarium-remote --port 55556 \"mode surface\" \"select 5 y\" \"value "
                      "800\"\n"
                    : "  plasticarium & plasticarium-hub &\n"
                      "  plasticarium-panel --port 55556 &     # the first client: the owner\n"
                      "  plasticarium-remote --port 55556 'mode surface' 'select 5 y' 'value 800'\n"
                      "  nc 127.0.0.1 55557        # watch what everyone does\n");
}
