#pragma once
// Stream sockets: the one vocabulary of every socket in the system (the
// handle, the outcome of a call, the start of the socket layer, its error
// numbers) and the operations the control server and the reply path rely on.
// The client end (platform/client_socket.h) builds on it. The only code that
// includes the system's socket headers lives behind these interfaces.

#include <cstdint>
#include <string>

#ifdef _WIN32
// Winsock's SOCKET: unsigned and pointer-sized; no valid handle is "negative",
// the invalid one is all ones.
using SocketHandle = std::uintptr_t;
constexpr SocketHandle InvalidSocket = ~static_cast<SocketHandle>(0);
#else
using SocketHandle = int;
constexpr SocketHandle InvalidSocket = -1;
#endif

// What a socket call came to, beside any byte count it hands back.
enum SocketResult {
    SocketDone,        // bytes moved, or the connect completed
    SocketPeerClosed,  // the peer closed its sending side: a receive got 0 bytes
    SocketPending,     // nothing yet: no bytes waiting, a wait ran out, a connect in progress
    SocketFailed,      // a real error; socketLastError() or the caller's *why says which
};

// Starts the socket layer and reports the version it will use. Winsock is
// asked for 2.2 and counts its starts, so every start wants a release (a
// client that keeps its sockets until the process ends never releases);
// POSIX needs no start and always succeeds with 2.2.
bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion);
void socketLayerRelease();

// The last error of the socket layer: errno on POSIX, WSAGetLastError() on
// Windows, so the same failure prints a different number on each.
long socketLastError();
// The system's text for an error number of the socket layer; on Windows with
// the number, which is what a Windows user looks up.
std::string socketErrorText(long code);

// What an error number of the socket layer (or of a name lookup, whose
// numbers on POSIX are getaddrinfo's own, all negative) comes to, the same
// on both systems: Linux's 98 and Winsock's 10048 are one ErrorPortTaken.
// platform/error_hints.h says what each means to a person.
enum SocketErrorKind {
    ErrorUnknown,
    ErrorPortTaken,       // another socket holds the port
    ErrorPortRefused,     // Windows: held exclusively by another, or kept by the system
    ErrorPortPrivileged,  // POSIX: a port below 1024, which only root may take
    ErrorAddressNotHere,  // the address to listen on is none of this machine's
    ErrorNameUnknown,     // a host name that did not resolve
    ErrorRefused,         // nothing listens on that port
    ErrorTimedOut,        // no answer within the system's time
    ErrorUnreachable,     // no route to the host, or the network is down
    ErrorReset,           // the peer ended the connection abruptly
    ErrorNoResources,     // out of sockets, handles or buffers
};
SocketErrorKind socketErrorKind(long code);

SocketHandle socketCreateTcp();
// Binds to every local IPv4 address. On POSIX address reuse is set first so a
// restart binds while the last connection lingers; a live listener still
// refuses. On Windows the port is claimed exclusively instead, since reuse
// there would let another program take over a bound port.
bool socketBindAny(SocketHandle socket, unsigned short port);
// The same on one local IPv4 address, given in host byte order (0 is every
// address, 0x7f000001 the loopback 127.0.0.1).
bool socketBindIPv4(SocketHandle socket, std::uint32_t address, unsigned short port);
bool socketListen(SocketHandle socket, int backlog);
// The port a bound socket holds (one the system chose for port 0), 0 when
// it holds none.
unsigned short socketLocalPort(SocketHandle socket);
// Blocks until a client connects (a non-blocking listener returns at once).
SocketHandle socketAccept(SocketHandle socket);
void socketSetNonBlocking(SocketHandle socket);

// One receive of up to maxLength bytes into buffer, their count in *count:
// SocketDone (1 ... maxLength), SocketPeerClosed (0), SocketPending when a
// non-blocking socket has nothing waiting, SocketFailed on any other error.
SocketResult socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength, int* count);
// One send, no retry; a vanished peer never raises a signal (Winsock raises
// none at all).
void socketSend(SocketHandle socket, const char* bytes, int length);
void socketShutdownSend(SocketHandle socket);
void socketClose(SocketHandle socket);
// An orderly close, for the programs beside the viewer: ends our sending
// side, takes whatever is already waiting without waiting for more (bytes
// left unread would turn the close into a reset, which can cost the peer
// what we sent last), and closes. The peer reads what was sent, then the
// end of the stream.
void socketCloseOrderly(SocketHandle socket);
