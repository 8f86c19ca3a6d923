// The client end of a TCP stream on Winsock 2.2: the same behaviour as the
// POSIX client, with select for the waits and Winsock's own error texts.
#include "platform/client_socket.h"

#include "platform/client_socket_system.h"

namespace {

// Winsock counts its starts; the client takes one for the whole process.
struct ClientSockets {
    bool started = false;
};
ClientSockets clientSockets;

void setNonBlocking(SOCKET socket, bool nonBlocking)
{
    u_long value = nonBlocking ? 1 : 0;
    ioctlsocket(socket, FIONBIO, &value);
}

// Waits up to waitMs until the socket is readable (or, for a connect, until
// it has finished either way). 1 when ready, 0 on timeout, -1 on error;
// *failed tells a connect that ended in error.
int waitFor(SOCKET socket, bool forConnect, int waitMs, bool* failed)
{
    fd_set ready;
    fd_set error;
    FD_ZERO(&ready);
    FD_ZERO(&error);
    FD_SET(socket, &ready);
    FD_SET(socket, &error);
    timeval timeout = {waitMs / 1000, (waitMs % 1000) * 1000};
    // A refused connect shows in the exception set, not the write set.
    const int count = select(0, forConnect ? nullptr : &ready, forConnect ? &ready : nullptr,
                             forConnect ? &error : nullptr, &timeout);
    if (count == SOCKET_ERROR) {
        return -1;
    }
    *failed = forConnect && FD_ISSET(socket, &error);
    return count > 0 ? 1 : 0;
}

}  // namespace

bool clientSocketsReady(std::string* why)
{
    if (!clientSockets.started) {
        unsigned major = 0;
        unsigned minor = 0;
        if (!socketLayerStart(&major, &minor)) {
            *why = socketErrorText(socketLastError());
            return false;
        }
        clientSockets.started = true;
    }
    return true;
}

std::string lookupFailureText(int code)
{
    return socketErrorText(code);
}

SocketResult connectBegin(const PeerAddress& address, SocketHandle* socket, long* error)
{
    const SOCKET fresh = ::socket(address.family, SOCK_STREAM, IPPROTO_TCP);
    if (fresh == INVALID_SOCKET) {
        *error = WSAGetLastError();
        return SocketFailed;
    }
    setNonBlocking(fresh, true);
    if (::connect(fresh, reinterpret_cast<const sockaddr*>(address.bytes), address.length) == 0) {
        *socket = fresh;
        return SocketDone;
    }
    const int failure = WSAGetLastError();
    if (failure == WSAEWOULDBLOCK) {
        *socket = fresh;
        return SocketPending;
    }
    *error = failure;
    closesocket(fresh);
    return SocketFailed;
}

SocketResult connectCheck(SocketHandle socket, int waitMs, long* error)
{
    bool failed = false;
    const int ready = waitFor(socket, true, waitMs, &failed);
    if (ready < 0) {
        *error = WSAGetLastError();
        return SocketFailed;
    }
    if (ready == 0) {
        return SocketPending;
    }
    int failure = 0;
    int length = sizeof failure;
    getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&failure), &length);
    if (failed || failure != 0) {
        *error = failure != 0 ? failure : WSAECONNREFUSED;
        return SocketFailed;
    }
    return SocketDone;
}

void connectSettle(SocketHandle socket)
{
    setNonBlocking(socket, false);
    const BOOL noDelay = TRUE;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
}

long connectTimedOutError()
{
    return WSAETIMEDOUT;
}

long connectRefusedError()
{
    return WSAECONNREFUSED;
}

bool clientSendAll(SocketHandle socket, const char* bytes, int length)
{
    // Winsock raises no signal for a vanished peer; the send just fails.
    while (length > 0) {
        const int sent = send(socket, bytes, length, 0);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        length -= sent;
    }
    return true;
}

SocketResult clientReceive(SocketHandle socket, char* buffer, int maxLength, int timeoutMs,
                           int* count)
{
    *count = 0;
    bool failed = false;
    const int ready = waitFor(socket, false, timeoutMs, &failed);
    if (ready == 0) {
        return SocketPending;
    }
    if (ready < 0) {
        return SocketFailed;
    }
    const int received = recv(socket, buffer, maxLength, 0);
    if (received == SOCKET_ERROR) {
        return SocketFailed;
    }
    *count = received;
    return received == 0 ? SocketPeerClosed : SocketDone;
}
