#pragma once
// The connection to the viewer that both clients use: connecting, sending a
// message in one write, and gathering the three-digit replies, which the
// stream may hand over in pieces. The remote waits on it with timeouts; the
// panel only takes what its poll says has arrived, and connects in steps
// that never block its window.

#include <chrono>
#include <string>

#include "platform/client_socket.h"
#include "protocol/protocol.h"

struct ViewerLink {
    SocketHandle socket = InvalidSocket;
    // The host's addresses, looked up once, and the connect in progress.
    ConnectAttempt connecting;
    // Reply bytes read but not yet taken.
    std::string pending;
    // Every byte linkSend has written since the connect.
    long sentBytes = 0;
    // The viewer closed the connection, or a send or receive failed: nothing
    // more can go either way.
    bool lost = false;
};

// A port number 1 ... 65535 from the command line's text.
bool parsePort(const std::string& text, int* port);

// What a blocking connect tells its caller on the way.
struct ConnectProgress {
    // Called once, when a second has passed with no connection yet, so that
    // a person knows what is awaited (null: nothing is said).
    void (*stillWaiting)(void* data, const ConnectProgress& progress) = nullptr;
    void* data = nullptr;
    // The last try could not look the host's name up (the connect never
    // began); set until a lookup succeeds.
    bool nameNotFound = false;
};

// Connects, trying every address again every tenth of a second until
// timeoutSeconds have passed (0: one attempt), so that a client started
// together with the viewer finds it once it listens; each address gets up to
// a second. Blocks meanwhile. On failure the link stays unconnected, *why
// says what the last try met and link->connecting.error its error number
// (for platform/error_hints.h); `progress`, when given, hears of the wait and
// of a name that was not found.
bool linkConnect(ViewerLink* link, const char* host, int port, double timeoutSeconds,
                 std::string* why, ConnectProgress* progress = nullptr);

// The same connect in steps, for a loop that must never stall:
// - linkResolve once, before a window opens (a name's lookup may take long;
//   a numeric address takes none); the addresses stay until the next resolve.
// - linkStartConnect begins on the first address; linkFinishConnect looks
//   whether the connect completed, waiting up to waitMs (0: not at all): call
//   it when linkPendingSocket is writable or in error, or on each pass.
// - linkSkipAddress gives up on the address in progress as timed out and
//   begins on the next; linkClose drops a pending connect.
// Each returns SocketDone once linkConnected, SocketPending while a connect
// is in progress (on linkPendingSocket), SocketFailed when every address failed
// (*why says what the last one met, "Connection refused") until the next
// start.
bool linkResolve(ViewerLink* link, const char* host, int port, std::string* why);
SocketResult linkStartConnect(ViewerLink* link, std::string* why);
SocketResult linkFinishConnect(ViewerLink* link, int waitMs, std::string* why);
SocketResult linkSkipAddress(ViewerLink* link, std::string* why);
// Which of the resolved addresses the connect is on (0 first; their count
// once every one has failed).
size_t linkAddressIndex(const ViewerLink& link);
// The socket whose connect is pending, InvalidSocket when none is.
SocketHandle linkPendingSocket(const ViewerLink& link);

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

// Closes the connection (an orderly close: the viewer runs on) or drops the
// connect in progress, and forgets what was pending; the resolved addresses
// stay for the next start.
void linkClose(ViewerLink* link);

// Through a session's hub: ends this side of the link and waits, up to
// timeoutMs, for the hub to close it, which it does once everything sent
// has gone to the viewer in its turn and every reply is handed over (later
// replies are dropped); then closes it. A program that ends after it leaves
// the session as its messages made it. False when the time ran out first.
bool linkFinish(ViewerLink* link, int timeoutMs);
