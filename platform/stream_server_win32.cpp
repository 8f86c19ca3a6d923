// The stream server on Winsock 2.2: the same behaviour as the POSIX one,
// with WSAPoll for the wait. Each listen takes a start of the socket layer,
// held for the listener's life, which is the process's.
#include "platform/stream_server.h"

#include <vector>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <mstcpip.h>

#include "platform/socket_names.h"

namespace {

// Two codes that are no failure of the connection: nothing can be done without waiting, or the
// call was interrupted. Receive and send turn both into SocketPending, so the caller tries again
// later.
bool wouldBlock(int code)
{
    return code == WSAEWOULDBLOCK || code == WSAEINTR;
}

}  // namespace

// Works in a fixed order: socket layer, address lookup, socket, options, bind, listen, and only
// then non-blocking mode. The list from getaddrinfo is held until bind has used its address, so
// each way out after the lookup frees it.
SocketHandle streamListen(const char* address, int port, std::string* why, long* error)
{
    unsigned major = 0;
    unsigned minor = 0;
    if (!socketLayerStart(&major, &minor)) {
        *error = socketLastError();
        *why = socketErrorText(*error);
        return InvalidSocket;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // With a null address this makes the lookup give the wildcard address, so the listener takes
    // connections on all interfaces; with an address given it changes nothing.
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    // getaddrinfo returns its error code itself, so the failure below reports that value and
    // doesn't ask WSAGetLastError.
    const int lookup = getaddrinfo(address, service.c_str(), &hints, &found);
    if (lookup != 0) {
        *error = lookup;
        *why = socketErrorText(lookup);
        return InvalidSocket;
    }
    // Only the first address of the list is tried, and the family comes from it, IPv4 or IPv6.
    const SOCKET listener = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    if (listener == INVALID_SOCKET) {
        *error = WSAGetLastError();
        *why = socketErrorText(*error);
        freeaddrinfo(found);
        return InvalidSocket;
    }
    // Exclusive, as the viewer's port is: reuse on Windows would let another
    // program take over the port.
    BOOL exclusive = TRUE;
    setsockopt(listener, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    if (bind(listener, found->ai_addr, static_cast<int>(found->ai_addrlen)) != 0 ||
        listen(listener, 16) != 0) {
        *error = WSAGetLastError();
        *why = socketErrorText(*error);
        // Closed only after the error code was read, since closesocket can set a code of its own.
        closesocket(listener);
        freeaddrinfo(found);
        return InvalidSocket;
    }
    freeaddrinfo(found);
    socketSetNonBlocking(listener);
    return listener;
}

SocketResult streamAccept(SocketHandle listener, SocketHandle* accepted, std::string* name,
                          std::string* why)
{
    const SOCKET taken = accept(listener, nullptr, nullptr);
    if (taken == INVALID_SOCKET) {
        const int code = WSAGetLastError();
        // Running out of sockets or of buffer space is reported with its reason. Other codes give
        // SocketPending, as the usual one only says that no connection is waiting.
        if (code == WSAEMFILE || code == WSAENOBUFS) {
            *why = socketErrorText(code);
            return SocketFailed;
        }
        return SocketPending;
    }
    // streamReceive and streamSend count on this: on a blocking socket they would hold the caller
    // until the peer acts, and SocketPending would not come back.
    socketSetNonBlocking(taken);
    BOOL one = TRUE;
    // Small writes go out at once instead of being held back until earlier data is acknowledged.
    setsockopt(taken, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
    const int sendBuffer = StreamSendBufferBytes;
    setsockopt(taken, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&sendBuffer),
               sizeof sendBuffer);
    // Keep-alive with Windows' own timing, set as the other systems do.
    tcp_keepalive alive{};
    alive.onoff = 1;
    // The structure takes milliseconds and the constants are in seconds, so 60 would become 60000.
    alive.keepalivetime = StreamKeepAliveIdleSeconds * 1000;
    alive.keepaliveinterval = StreamKeepAliveIntervalSeconds * 1000;
    DWORD returned = 0;
    WSAIoctl(taken, SIO_KEEPALIVE_VALS, &alive, sizeof alive, nullptr, 0, &returned, nullptr,
             nullptr);
    *name = socketPeerName(taken);
    *accepted = taken;
    return SocketDone;
}

SocketResult streamReceive(SocketHandle socket, char* buffer, int maxLength, int* count,
                           std::string* why, long* error)
{
    // maxLength must be above zero: recv also gives 0 for an empty buffer, which would read here
    // as the peer having closed.
    const int got = recv(socket, buffer, maxLength, 0);
    if (got > 0) {
        *count = got;
        return SocketDone;
    }
    *count = 0;
    if (got == 0) {
        return SocketPeerClosed;
    }
    const int code = WSAGetLastError();
    if (wouldBlock(code)) {
        return SocketPending;
    }
    *error = code;
    *why = socketErrorText(code);
    return SocketFailed;
}

SocketResult streamSend(SocketHandle socket, const char* bytes, int length, int* count,
                        std::string* why, long* error)
{
    // A send may take only part of the bytes. With 1000 given and 400 taken, *count is 400 and the
    // result SocketDone, and the other 600 are the caller's to send again.
    const int sent = send(socket, bytes, length, 0);
    if (sent >= 0) {
        *count = sent;
        return sent > 0 ? SocketDone : SocketPending;
    }
    *count = 0;
    const int code = WSAGetLastError();
    if (wouldBlock(code)) {
        return SocketPending;
    }
    *error = code;
    *why = socketErrorText(code);
    return SocketFailed;
}

bool streamWait(StreamWatch* watches, int count, int timeoutMs, std::string* why)
{
    // Built anew for each wait, with entry n standing for watches[n], so the answers are copied
    // back by index.
    std::vector<WSAPOLLFD> polled(static_cast<size_t>(count));
    for (int at = 0; at < count; ++at) {
        polled[at].fd = watches[at].socket;
        polled[at].events = static_cast<SHORT>((watches[at].wantRead ? POLLRDNORM : 0) |
                                               (watches[at].wantWrite ? POLLWRNORM : 0));
        polled[at].revents = 0;
    }
    const int ready = WSAPoll(polled.data(), static_cast<ULONG>(count), timeoutMs);
    if (ready == SOCKET_ERROR) {
        *why = socketErrorText(WSAGetLastError());
        return false;
    }
    for (int at = 0; at < count; ++at) {
        // After a timeout the events count as none, which clears the flags left in the watches by
        // an earlier wait.
        const SHORT got = ready > 0 ? polled[at].revents : 0;
        // Errors and hang-ups count as readable even when only writing was asked for, so that the
        // caller's next receive meets the failure or the close.
        watches[at].readable = (got & (POLLRDNORM | POLLERR | POLLHUP | POLLNVAL)) != 0;
        watches[at].writable = (got & POLLWRNORM) != 0;
    }
    return true;
}
