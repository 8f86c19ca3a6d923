// plasticarium-hub: shares the Plasticarium viewer's one client link among
// any number of clients.

#include <cstdio>
#include <string>

#include "platform/console_hold.h"
#include "platform/stop_request.h"
#include "tools/hub/hub_loop.h"
#include "tools/hub/hub_options.h"

int main(int argc, char** argv)
{
    HubOptions options;
    std::string why;
    if (!parseHubOptions(argc, argv, &options, &why)) {
        std::fprintf(stderr, "plasticarium-hub: %s (see --help)\n", why.c_str());
        holdConsoleForReading();
        return 2;
    }
    if (options.help) {
        std::fputs(hubHelpText().c_str(), stdout);
        return 0;
    }
    // Ctrl-C, TERM or a closed terminal end the hub as the viewer's end
    // does: its record whole, its key file gone.
    watchStopRequests();
    int status = runHub(options, stdout, stderr);
    // Every status but 0 comes after a message that says why.
    if (status != 0)
        holdConsoleForReading();
    return status;
}
