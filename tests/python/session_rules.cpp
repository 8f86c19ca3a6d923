// Prints the session's rules as protocol/ has them: its ports, the watch a
// client of each port looks for, and the watch's text for every byte. The
// Python library keeps its own copy (test_session_rules.py compares them),
// so the two cannot drift apart.
#include <cstdio>
#include <string>

#include "protocol/session_ports.h"
#include "protocol/watch_lines.h"

int main()
{
    std::printf("port %d\nhub %d\nwatch %d\nviewer %d\nhighest %d\n", SessionPort, HubPort,
                SessionWatchPort, SessionViewerPort, HighestPort);
    for (int port = 1; port <= HighestPort; ++port) {
        std::printf("watch-for %d %d\n", port, sessionWatchPortFor(port));
    }
    for (int byte = 0; byte < 256; ++byte) {
        std::printf("escape %d %s\n", byte,
                    watchEscape(std::string(1, static_cast<char>(byte))).c_str());
    }
    return 0;
}
