#pragma once
// What a failed socket call means to the person reading the message, and
// what to do about it: the line a program prints under its own error line,
// which stays as it was for the callers that read it ("Bind failed: 98.").
// One table for every program on both systems: each system's socket layer
// sorts its own error numbers into kinds (socketErrorKind), so Linux's 98 and
// Winsock's 10048 get the same advice.
//
// Issues:
// - Only the failures a person meets when starting or joining a session
//   have a hint; any other number gets "", and the program's own line stands
//   alone.

#include <string>

#include "platform/socket_layer.h"

// The step that failed.
enum SocketStep {
    StepListen,   // opening a port to listen on (the socket, bind, listen)
    StepConnect,  // looking a host up and connecting to it
    StepLink,     // an open connection that broke
};

// Where it failed, in the words the hint is filled with.
struct HintPlace {
    SocketStep step = StepConnect;
    // The host connected to, or the address listened on.
    std::string host;
    int port = 0;
    // The option that picks another port to listen on ("--port", "--listen").
    std::string portOption;
    // Who usually holds such a port ("a viewer"), and who is connected to
    // ("the viewer").
    std::string holder;
    std::string peer;
};

// The hint for error number `code` of the socket layer at `place`, one line
// without its line end; "" when there is none (or it would name a host and
// the place names none).
std::string socketErrorHint(long code, const HintPlace& place);
