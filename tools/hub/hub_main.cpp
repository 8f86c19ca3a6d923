// plasticarium-hub: shares the Plasticarium viewer's one client link among
// any number of clients.

#include <cstdio>
#include <string>

#include "tools/hub/hub_loop.h"
#include "tools/hub/hub_options.h"

int main(int argc, char** argv)
{
    HubOptions options;
    std::string why;
    if (!parseHubOptions(argc, argv, &options, &why)) {
        std::fprintf(stderr, "plasticarium-hub: %s (see --help)\n", why.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(hubHelpText(), stdout);
        return 0;
    }
    return runHub(options, stdout, stderr);
}
