#pragma once
// Stream sockets, the operations the control server and the reply path rely
// on. The only code that includes the system's socket headers lives behind
// this interface.

using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;
constexpr int SocketError = -1;

// Starts the socket layer and reports the version it will use. POSIX needs
// no start: it always succeeds with version 2.2.
bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion);
void socketLayerRelease();

// The last error of the socket layer (errno here).
long socketLastError();

SocketHandle socketCreateTcp();
// Binds to every local IPv4 address. Address reuse is set first so a restart
// binds while the last connection lingers; a live listener still refuses.
bool socketBindAny(SocketHandle socket, unsigned short port);
bool socketListen(SocketHandle socket, int backlog);
// Blocks until a client connects.
SocketHandle socketAccept(SocketHandle socket);
void socketSetNonBlocking(SocketHandle socket);

// Bytes received (1 ... maxLength), 0 when the peer closed its sending side,
// SocketError when nothing is waiting or on any error.
int socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength);
// One send, no retry; a vanished peer never raises a signal.
void socketSend(SocketHandle socket, const char* bytes, int length);
void socketShutdownSend(SocketHandle socket);
void socketClose(SocketHandle socket);
