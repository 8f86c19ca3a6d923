/*
 * Maps the socket operations onto POSIX calls and turns their outcomes into the shared
 * SocketResult, SocketErrorKind and InvalidSocket values. Failure details stay in errno, so
 * socketLastError has to be read before another system call can overwrite them. A listening socket
 * goes through socketCreateTcp, a bind, socketListen and socketAccept in that order; socketReceive
 * and socketSend then work on the accepted handle.
 */
#include "platform/socket_layer.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool socketLayerStart(unsigned* majorVersion, unsigned* minorVersion)
{
    // POSIX sockets need no start; report the version the server expects.
    *majorVersion = 2;
    *minorVersion = 2;
    return true;
}

void socketLayerRelease()
{
}

long socketLastError()
{
    return static_cast<long>(errno);
}

std::string socketErrorText(long code)
{
    return std::strerror(static_cast<int>(code));
}

SocketErrorKind socketErrorKind(long code)
{
    // getaddrinfo's codes are all negative, errno's all positive.
    if (code < 0) {
        return ErrorNameUnknown;
    }
    switch (code) {
    case EADDRINUSE:
        return ErrorPortTaken;
    case EACCES:
        return ErrorPortPrivileged;
    case EADDRNOTAVAIL:
        return ErrorAddressNotHere;
    case ECONNREFUSED:
        return ErrorRefused;
    case ETIMEDOUT:
        return ErrorTimedOut;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
        return ErrorUnreachable;
    // EPIPE is what a send gets on a connection already closed for sending; it counts as a reset
    // too.
    case ECONNRESET:
    case ECONNABORTED:
    case EPIPE:
        return ErrorReset;
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
        return ErrorNoResources;
    // ErrorPortRefused never comes from here: EACCES gives ErrorPortPrivileged on this side.
    default:
        return ErrorUnknown;
    }
}

SocketHandle socketCreateTcp()
{
    const int handle = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return handle < 0 ? InvalidSocket : handle;
}

bool socketBindAny(SocketHandle socket, unsigned short port)
{
    return socketBindIPv4(socket, INADDR_ANY, port);
}

bool socketBindIPv4(SocketHandle socket, std::uint32_t address, unsigned short port)
{
    // Has to be set before bind, which is where the system looks at it.
    const int reuse = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    // Network order is big-endian: 0x7f000001 goes out as the bytes 127, 0, 0, 1.
    local.sin_addr.s_addr = htonl(address);
    local.sin_port = htons(port);
    return ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) == 0;
}

bool socketListen(SocketHandle socket, int backlog)
{
    return ::listen(socket, backlog) == 0;
}

unsigned short socketLocalPort(SocketHandle socket)
{
    sockaddr_in address = {};
    socklen_t length = sizeof(address);
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

SocketHandle socketAccept(SocketHandle socket)
{
    int client;
    do {
        // A signal that interrupts the wait is no failure: keep waiting.
        client = ::accept(socket, nullptr, nullptr);
    } while (client < 0 && errno == EINTR);
    return client < 0 ? InvalidSocket : client;
}

void socketSetNonBlocking(SocketHandle socket)
{
    // The flags are read first so that setting O_NONBLOCK keeps the others.
    const int flags = ::fcntl(socket, F_GETFL, 0);
    if (flags >= 0) {
        ::fcntl(socket, F_SETFL, flags | O_NONBLOCK);
    }
}

SocketResult socketReceive(SocketHandle socket, unsigned char* buffer, int maxLength, int* count)
{
    // The count is zeroed on failure, so a caller never sees -1 there.
    const ssize_t received = ::recv(socket, buffer, static_cast<size_t>(maxLength), 0);
    *count = received < 0 ? 0 : static_cast<int>(received);
    if (received < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK ? SocketPending : SocketFailed;
    }
    return received == 0 ? SocketPeerClosed : SocketDone;
}

void socketSend(SocketHandle socket, const char* bytes, int length)
{
    ::send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
}

void socketShutdownSend(SocketHandle socket)
{
    ::shutdown(socket, SHUT_WR);
}

void socketClose(SocketHandle socket)
{
    ::close(socket);
}

void socketCloseOrderly(SocketHandle socket)
{
    ::shutdown(socket, SHUT_WR);
    char scrap[512];
    // Ends at 0 (the peer has closed) or -1 (nothing waiting, or an error); MSG_DONTWAIT keeps it
    // from blocking even on a blocking socket. With 1300 bytes waiting, full reads take 512, 512
    // and 276.
    while (::recv(socket, scrap, sizeof scrap, MSG_DONTWAIT) > 0) {
    }
    ::close(socket);
}
