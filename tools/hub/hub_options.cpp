#include "tools/hub/hub_options.h"

#include "tools/client/option_values.h"
#include "tools/client/viewer_link.h"

namespace {

bool takeValue(const std::string& name, const std::string& value, HubOptions* options,
               std::string* why)
{
    long count = 0;
    if (name == "--host" || name == "--bind") {
        if (value.empty()) {
            *why = name + " needs a name or an address";
            return false;
        }
        (name == "--host" ? options->host : options->bind) = value;
    } else if (name == "--port" || name == "--listen" || name == "--watch") {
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
    } else if (name == "--client-buffer") {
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

bool parseHubOptions(int argc, char** argv, HubOptions* options, std::string* why)
{
    for (int at = 1; at < argc; ++at) {
        const std::string word = argv[at];
        if (word == "--help" || word == "-h") {
            options->help = true;
            continue;
        }
        if (word.compare(0, 2, "--") != 0) {
            *why = "unexpected argument " + word;
            return false;
        }
        // --name VALUE and --name=VALUE alike.
        std::string name = word;
        std::string value;
        const size_t equals = word.find('=');
        if (equals != std::string::npos) {
            name = word.substr(0, equals);
            value = word.substr(equals + 1);
        } else if (name == "--host" || name == "--port" || name == "--connect-timeout" ||
                   name == "--listen" || name == "--bind" || name == "--watch" ||
                   name == "--client-buffer") {
            if (at + 1 >= argc) {
                *why = name + " needs a value";
                return false;
            }
            value = argv[++at];
        }
        if (!takeValue(name, value, options, why)) {
            return false;
        }
    }
    if (watchPort(*options) > HighestPort || watchPort(*options) == options->listen) {
        *why = "the watch port must differ from --listen and lie within 1 ... 65535 (use --watch)";
        return false;
    }
    return true;
}

int watchPort(const HubOptions& options)
{
    return options.watch != 0 ? options.watch : options.listen + 1;
}

const char* hubHelpText()
{
    return "usage: plasticarium-hub [options]\n"
           "\n"
           "Holds the Plasticarium viewer's one client link and shares it: any number of\n"
           "clients connect to the hub instead, each speaking the viewer's own protocol\n"
           "(four-byte messages, three-digit replies), and come and go as they like.\n"
           "\n"
           "- Each client's whole four-byte messages go to the viewer in the order they\n"
           "  arrive; bytes short of a whole message wait for the rest, and are dropped\n"
           "  if the client leaves first, so nobody's messages are ever read shifted.\n"
           "- Each reply goes back to the client whose query caused it. The hub follows\n"
           "  the viewer's state, so a query the viewer never answers (in the twist mode,\n"
           "  a point outside the net) holds nobody up.\n"
           "- A client leaving changes nothing for the others. A quit from any client\n"
           "  ends the viewer; the hub then closes every connection and exits 0.\n"
           "- A client that stops reading is dropped once more than --client-buffer\n"
           "  bytes wait for it in the hub (the system holds a few kilobytes more\n"
           "  for each connection): the hub never waits on anyone.\n"
           "- The watch port tells every event as a line of text: the state when you\n"
           "  connect, then each message with its sender, each reply, joins and leaves\n"
           "  (docs/protocol.md, \"The session hub\"; try nc 127.0.0.1 55557).\n"
           "\n"
           "Start the hub right after the viewer: it must be the viewer's first client,\n"
           "since it follows the state from a fresh viewer's.\n"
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
           "  --watch N              the watch port (the one after --listen: 55557)\n"
           "  --client-buffer B      bytes held for a client or watcher that does not read\n"
           "                         before it is dropped (65536)\n"
           "  --help                 this text\n"
           "\n"
           "It prints one line when it is ready and one for each client that joins or\n"
           "leaves.\n"
           "\n"
           "Exit status: 0 the viewer ended (after a quit, or closed), 1 the viewer could\n"
           "not be reached or a port not taken, 2 bad usage.\n"
           "\n"
           "Examples:\n"
           "  plasticarium & plasticarium-hub &\n"
           "  plasticarium-panel --port 55556 &\n"
           "  plasticarium-remote --port 55556 'mode surface' 'select 5 y' 'value 800'\n"
           "  nc 127.0.0.1 55557        # watch what everyone does\n";
}
