#pragma once
// A server of many TCP streams at once, for the session hub: listening on
// one address, taking connections, non-blocking reads and writes, and one
// wait on every socket. Nothing here ever blocks but streamWait.
//
// Known limitations: the listen address is resolved once (a name that
// resolves to several addresses is bound on the first); the wait is poll
// (WSAPoll on Windows), fine for the few dozen sockets a hub serves.

#include <string>

#include "platform/socket_layer.h"

// Listens on address:port (a numeric IPv4 or IPv6 address, or a name),
// non-blocking, with address reuse where the system allows a restart to
// bind at once. On failure returns InvalidSocket with the reason in *why and
// its error number in *error (a name lookup's, or the socket layer's).
SocketHandle streamListen(const char* address, int port, std::string* why, long* error);

// What the system may hold for an accepted connection's peer on its way
// out. Left to itself it grows to megabytes, where a peer that stops
// reading would take minutes of small replies to show in the caller's own
// queue; a few kilobytes still keep a link as fast as a viewer answers.
constexpr int StreamSendBufferBytes = 4096;

// A peer that has gone without a word (a machine switched off, a cable
// pulled) is found by keep-alive probes: the first after this long idle,
// then StreamKeepAliveProbes more, StreamKeepAliveIntervalSeconds apart.
constexpr int StreamKeepAliveIdleSeconds = 60;
constexpr int StreamKeepAliveIntervalSeconds = 10;
constexpr int StreamKeepAliveProbes = 6;

// Takes one waiting connection into *accepted, non-blocking, with small
// writes sent at once, StreamSendBufferBytes of send buffer and keep-alive
// on; *name is the peer's "ADDRESS:PORT" (platform/socket_names.h names
// either end of a socket). SocketDone; SocketPending when none is waiting
// (or the one waiting went away first); SocketFailed when the system gives
// the process no further connection now (its limit of open files, no
// memory), the reason in *why: the connection waits in the listener's
// queue.
SocketResult streamAccept(SocketHandle listener, SocketHandle* accepted, std::string* name,
                          std::string* why);

// Each of these moves up to length bytes now and gives their count in
// *count: SocketDone (at least one moved), SocketPending (nothing to read,
// or no room to write, now), SocketPeerClosed (the peer ended its sending
// side; receive only), SocketFailed (the connection broke; *why says how,
// *error is the socket layer's number for it).
SocketResult streamReceive(SocketHandle socket, char* buffer, int maxLength, int* count,
                           std::string* why, long* error);

// Writes as much of the bytes as there is room for; a vanished peer never
// raises a signal.
SocketResult streamSend(SocketHandle socket, const char* bytes, int length, int* count,
                        std::string* why, long* error);

// One socket in a wait: what is wanted, and what the wait found. An error
// or a hang-up counts as readable, even when reading is not wanted, so that
// the next receive tells what it is.
struct StreamWatch {
    SocketHandle socket = InvalidSocket;
    bool wantRead = true;
    bool wantWrite = false;
    bool readable = false;
    bool writable = false;
};

// Waits until a socket is readable (or writable, where wanted), or for
// timeoutMs (-1: no limit). False, with the reason, when the wait failed.
bool streamWait(StreamWatch* watches, int count, int timeoutMs, std::string* why);
