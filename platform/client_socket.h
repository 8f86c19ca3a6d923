#pragma once
// The client end of a TCP stream, for the companion client: connect with
// retry, send all of a buffer, receive with a timeout. The socket headers stay
// behind this interface.

#include <cstdint>
#include <string>

#ifdef _WIN32
using ClientSocket = std::uintptr_t;  // Winsock's SOCKET
constexpr ClientSocket NoClientSocket = ~static_cast<ClientSocket>(0);
#else
using ClientSocket = int;
constexpr ClientSocket NoClientSocket = -1;
#endif

// What clientReceive returns besides a byte count (> 0) or 0 for a peer that
// closed its sending side.
constexpr int ClientReceiveTimedOut = -1;
constexpr int ClientReceiveFailed = -2;

// Connects to host:port (a name or an IPv4/IPv6 address), trying again every
// tenth of a second until timeoutSeconds have passed, so that a client started
// together with the viewer finds it once it listens. Small writes go out at
// once (no coalescing delay). On failure returns NoClientSocket and puts the
// last reason into *why.
ClientSocket clientConnect(const char* host, unsigned short port, double timeoutSeconds,
                           std::string* why);

// Writes all length bytes with as few writes as the system allows (one, for
// the few bytes of a message); false when the connection is gone. A vanished
// peer never raises a signal.
bool clientSendAll(ClientSocket socket, const char* bytes, int length);

// Waits up to timeoutMs (0: do not wait) for bytes and takes up to maxLength
// of them.
int clientReceive(ClientSocket socket, char* buffer, int maxLength, int timeoutMs);

// Ends our sending side, takes whatever is already waiting (so the close is an
// orderly one, never a reset that could cost the peer its unread bytes), and
// closes.
void clientClose(ClientSocket socket);

// The system's text for the last failed socket call.
std::string clientLastErrorText();
