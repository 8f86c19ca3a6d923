#pragma once
// Stream sockets, the operations the control server and the reply path rely
// on. The only code that includes the system's socket headers lives behind
// this interface.

#include <cstdint>

#ifdef _WIN32
// Winsock's SOCKET: unsigned and pointer-sized; no valid handle is "negative",
// the invalid one is all ones.
using SocketHandle = std::uintptr_t;
constexpr SocketHandle InvalidSocket = ~static_cast<SocketHandle>(0);
#else
using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;
#endif
constexpr int SocketError = -1;

// Starts the socket layer and reports the version it will use. Winsock is
// asked for 2.2; POSIX needs no start and always succeeds with 2.2.
bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion);
void socketLayerRelease();

// The last error of the socket layer: errno on POSIX, WSAGetLastError() on
// Windows, so the same failure prints a different number on each.
long socketLastError();

SocketHandle socketCreateTcp();
// Binds to every local IPv4 address. On POSIX address reuse is set first so a
// restart binds while the last connection lingers; a live listener still
// refuses. On Windows the port is claimed exclusively instead, since reuse
// there would let another program take over a bound port.
bool socketBindAny(SocketHandle socket, unsigned short port);
bool socketListen(SocketHandle socket, int backlog);
// Blocks until a client connects.
SocketHandle socketAccept(SocketHandle socket);
void socketSetNonBlocking(SocketHandle socket);

// Bytes received (1 ... maxLength), 0 when the peer closed its sending side,
// SocketError when nothing is waiting or on any error.
int socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength);
// One send, no retry; a vanished peer never raises a signal (Winsock raises
// none at all).
void socketSend(SocketHandle socket, const char* bytes, int length);
void socketShutdownSend(SocketHandle socket);
void socketClose(SocketHandle socket);
