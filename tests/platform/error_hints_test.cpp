// The hint under a failed socket step: each system's own error numbers give
// the same advice, filled in with the place's words; a number the table
// does not know, or a step it has no line for, gives none.
#include "platform/error_hints.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct HintCase {
    const char* label;
    long posix;
    long windows;
    SocketStep step;
    const char* hint;
};

// The viewer's port, the hub's and a connect to the viewer, as the programs
// name them.
HintPlace placeFor(SocketStep step)
{
    HintPlace place;
    place.step = step;
    place.host = step == StepListen ? "127.0.0.1" : "example.org";
    place.port = 55555;
    place.portOption = "--port";
    place.holder = "a viewer";
    place.peer = "the viewer";
    return place;
}

const HintCase Cases[] = {
    {"port taken", 98, 10048, StepListen,
     "port 55555 is in use by another program (a viewer already running?); end it, or start "
     "this one with --port N"},
    {"address not here", 99, 10049, StepListen,
     "127.0.0.1 is no address of this machine; listen on 127.0.0.1, or on 0.0.0.0 for every "
     "address"},
    {"no sockets left", 24, 10024, StepListen,
     "the system has no sockets or buffers left for this program; end programs you do not "
     "need, and try again"},
    {"name unknown, listening", -2, 11001, StepListen,
     "127.0.0.1 could not be looked up; check its spelling, or give an address"},
    {"refused", 111, 10061, StepConnect,
     "nothing listens on port 55555 of example.org: start the viewer first, or give the --host "
     "and --port it listens on"},
    {"timed out", 110, 10060, StepConnect,
     "example.org did not answer on port 55555: it may be down, or a firewall drops the "
     "connection; check the address, and that the viewer runs there"},
    {"no route", 113, 10065, StepConnect,
     "there is no route to example.org: check the address and this machine's network"},
    {"network unreachable", 101, 10051, StepConnect,
     "there is no route to example.org: check the address and this machine's network"},
    {"name unknown", -2, 11001, StepConnect,
     "example.org could not be looked up: check its spelling, or give its address (127.0.0.1 "
     "for this machine)"},
    {"reset at once", 104, 10054, StepConnect,
     "example.org:55555 ended the connection at once: is it the viewer that listens there?"},
    {"reset", 104, 10054, StepLink,
     "the viewer ended the connection abruptly (it was ended or failed); start it again"},
    {"aborted", 103, 10053, StepLink,
     "the viewer ended the connection abruptly (it was ended or failed); start it again"},
    {"no answer", 110, 10060, StepLink,
     "the viewer stopped answering: its machine went down, or the network between broke"},
    // Errors the table has no line for, at a step or at all.
    {"refused while listening", 111, 10061, StepListen, ""},
    {"taken while connected", 98, 10048, StepLink, ""},
    {"an error without advice", 22, 10022, StepListen, ""},
    {"no error", 0, 0, StepConnect, ""},
};

TEST(ErrorHints, EachErrorOfThisSystemGetsItsAdviceFilledIn)
{
    for (const HintCase& row : Cases) {
        SCOPED_TRACE(row.label);
#ifdef _WIN32
        const long code = row.windows;
#else
        const long code = row.posix;
#endif
        EXPECT_EQ(socketErrorHint(code, placeFor(row.step)), row.hint);
    }
}

// The two ways a port is refused that differ between the systems: a port
// held exclusively (or kept by Windows; wine gives it for every port a
// program of its session holds), and a port below 1024 that only root may
// take on Linux.
TEST(ErrorHints, TheAccessErrorOfABindIsTheSystemsOwn)
{
#ifdef _WIN32
    EXPECT_EQ(socketErrorHint(10013, placeFor(StepListen)),
              "port 55555 is held by another program (a viewer already running?) or kept by "
              "Windows for itself; end that program, or start this one with --port N");
#else
    HintPlace place = placeFor(StepListen);
    place.port = 80;
    place.portOption = "--listen";
    EXPECT_EQ(socketErrorHint(13, place),
              "port 80 is below 1024, which only the administrator may open; start this one "
              "with --listen N of 1024 or more");
#endif
}

}  // namespace
