#pragma once
// The connection to the viewer that both clients use: connecting, sending a
// message in one write, and gathering the three-digit replies, which the
// stream may hand over in pieces. The remote waits on it with timeouts; the
// panel only takes what its poll says has arrived.

#include <chrono>
#include <string>

#include "platform/client_socket.h"
#include "protocol/protocol.h"

struct ViewerLink {
    ClientSocket socket = NoClientSocket;
    // Reply bytes read but not yet taken.
    std::string pending;
    // The viewer closed the connection, or a send or receive failed: nothing
    // more can go either way.
    bool lost = false;
};

// A port number 1 ... 65535 from the command line's text.
bool parsePort(const std::string& text, int* port);

// Connects, trying until timeoutSeconds have passed (0: one attempt). On
// failure the link stays unconnected and *why says what the last try met.
bool linkConnect(ViewerLink* link, const char* host, int port, double timeoutSeconds,
                 std::string* why);

bool linkConnected(const ViewerLink& link);

// One message in one write; false (and lost) when the connection is gone.
bool linkSend(ViewerLink* link, const std::string& message);

enum LinkReceive { LinkGotBytes, LinkNothing, LinkGone };

// Adds to pending what arrives within timeoutMs (0: only what is there now).
LinkReceive linkReceive(ViewerLink* link, int timeoutMs);

// Moves the next whole reply out of pending; false while none is complete.
bool linkTakeReply(ViewerLink* link, std::string* reply);

enum WaitOutcome { GotReply, NoReplyInTime, ConnectionGone };

// Waits up to timeoutMs for one whole reply and takes it.
WaitOutcome linkAwaitReply(ViewerLink* link, int timeoutMs, std::string* reply);

// What is left of the time until `deadline`, in whole milliseconds, 0 once
// it has passed: the timeout to hand to a wait.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline);

// Closes the connection (an orderly close: the viewer runs on) and forgets
// what was pending.
void linkClose(ViewerLink* link);
