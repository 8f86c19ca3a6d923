#pragma once
// What each system's client socket layer gives the connect steps they share
// (client_connect.cpp), with the system's address lookup headers.
#include <string>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

#include "platform/client_socket.h"

// Readies the system's sockets before the first lookup (the socket layer's
// start, once for the process); false, with the reason in *why, when they
// cannot be had.
bool clientSocketsReady(std::string* why);

// The text for a failed address lookup's code.
std::string lookupFailureText(int code);

// A non-blocking socket for address with its connect begun: SocketDone when
// it connected at once, SocketPending while in progress, SocketFailed (no
// socket kept) with the error number in *error.
SocketResult connectBegin(const PeerAddress& address, SocketHandle* socket, long* error);

// Whether a begun connect has completed, waiting up to waitMs: SocketDone,
// SocketPending, or SocketFailed with the connect's error number in *error.
SocketResult connectCheck(SocketHandle socket, int waitMs, long* error);

// Makes a connected socket blocking again, with small writes sent at once.
void connectSettle(SocketHandle socket);

// The error number of a connect that took too long.
long connectTimedOutError();
// The error number of a connect that nothing listened to.
long connectRefusedError();
