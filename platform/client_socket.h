#pragma once
// The client end of a TCP stream, on the socket layer's vocabulary: look a
// host up once, connect without ever blocking (start, then finish when the
// socket is writable), send all of a buffer, receive with a timeout; the
// socket layer's socketCloseOrderly ends it. The socket headers stay behind
// this interface.
//
// Limitations:
// - A name is looked up by the system's resolver, which has no bound of its
//   own: resolve once, before a window opens or off its draw loop. A numeric
//   address needs no lookup and returns at once.
// - A pending connect to an address that drops packets stays pending until
//   the system gives up (about two minutes on Linux); a caller with a shorter
//   patience moves on with clientConnectSkip.

#include <string>
#include <vector>

#include "platform/socket_layer.h"

// One resolved address of a host, in the system's own form.
struct PeerAddress {
    int family = 0;
    int length = 0;
    unsigned char bytes[128] = {};  // a sockaddr_storage's worth
};

// Looks host up for port (a name, or an IPv4/IPv6 address) and gives every
// address it has, in the resolver's order. On failure, false and the reason
// in *why, and the error number in *error when given (socketErrorKind sorts
// it; 0 when the lookup found no address of a kind to connect to).
bool clientResolve(const char* host, unsigned short port, std::vector<PeerAddress>* addresses,
                   std::string* why, long* error = nullptr);

// A connect over the addresses of one host, tried in order.
struct ConnectAttempt {
    std::vector<PeerAddress> addresses;
    // The address being tried (addresses.size() once all have failed).
    size_t current = 0;
    // The socket whose connect is pending; wait for it to become writable.
    SocketHandle socket = InvalidSocket;
    // What the last failed address met, and its error number (0: none).
    std::string why;
    long error = 0;
};

// Both calls below return at once (clientConnectFinish after at most waitMs)
// with one of:
// - SocketDone: connected; *connected is the caller's (blocking, small writes
//   sent at once), and the attempt holds no socket any more;
// - SocketPending: a connect is in progress on attempt->socket (perhaps to a
//   later address than before: attempt->current says which);
// - SocketFailed: every address failed; attempt->why says what the last met.

// Starts again from the first address, dropping any connect in progress.
SocketResult clientConnectStart(ConnectAttempt* attempt, SocketHandle* connected);
// Looks whether the pending connect has completed, waiting up to waitMs
// (0: not at all); on a failure moves on to the next address.
SocketResult clientConnectFinish(ConnectAttempt* attempt, int waitMs, SocketHandle* connected);
// Gives up on the pending address as timed out and moves on to the next.
SocketResult clientConnectSkip(ConnectAttempt* attempt, SocketHandle* connected);
// Drops any connect in progress; the addresses stay for another start.
void clientConnectCancel(ConnectAttempt* attempt);

// Writes all length bytes with as few writes as the system allows (one, for
// the few bytes of a message); false when the connection is gone. A vanished
// peer never raises a signal.
bool clientSendAll(SocketHandle socket, const char* bytes, int length);

// Waits up to timeoutMs (0: do not wait) for bytes and takes up to maxLength
// of them, their count in *count: SocketDone, SocketPeerClosed, SocketPending
// when none came in time, SocketFailed.
SocketResult clientReceive(SocketHandle socket, char* buffer, int maxLength, int timeoutMs,
                           int* count);
