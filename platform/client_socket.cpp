/*
 * Carries out the connect steps and the byte transfers with POSIX calls. A connection begins
 * non-blocking in connectBegin, has its outcome read by connectCheck, and passes through
 * connectSettle before clientSendAll, whose loop counts on blocking sends. The connect steps hand
 * back an errno value on failure; the transfers give only a result. No state is kept between
 * calls, so the caller holds the descriptor and must close it, except where connectBegin fails.
 */
#include "platform/client_socket.h"

#include <cerrno>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include "platform/client_socket_system.h"

bool clientSocketsReady(std::string* /*why*/)
{
    return true;
}

std::string lookupFailureText(int code)
{
    return gai_strerror(code);
}

SocketResult connectBegin(const PeerAddress& address, SocketHandle* socket, long* error)
{
    const int fd =
        ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0) {
        *error = errno;
        return SocketFailed;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(address.bytes),
                  static_cast<socklen_t>(address.length)) == 0) {
        *socket = fd;
        return SocketDone;
    }
    // In progress, the descriptor passes to the caller. On other errors errno is saved before
    // close, which may overwrite it.
    if (errno == EINPROGRESS) {
        *socket = fd;
        return SocketPending;
    }
    *error = errno;
    ::close(fd);
    return SocketFailed;
}

SocketResult connectCheck(SocketHandle socket, int waitMs, long* error)
{
    pollfd waiting{socket, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, waitMs);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) {
        *error = errno;
        return SocketFailed;
    }
    if (ready == 0) {
        return SocketPending;
    }
    // Writable, or in error: SO_ERROR tells which.
    int failure = 0;
    socklen_t length = sizeof failure;
    // Reading SO_ERROR also clears it, so a failure is reported by one check only.
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) {
        failure = errno;
    }
    if (failure != 0) {
        *error = failure;
        return SocketFailed;
    }
    return SocketDone;
}

void connectSettle(SocketHandle socket)
{
    const int flags = ::fcntl(socket, F_GETFL, 0);
    ::fcntl(socket, F_SETFL, flags & ~O_NONBLOCK);
    const int one = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

long connectTimedOutError()
{
    return ETIMEDOUT;
}

long connectRefusedError()
{
    return ECONNREFUSED;
}

bool clientSendAll(SocketHandle socket, const char* bytes, int length)
{
    while (length > 0) {
        // MSG_NOSIGNAL turns SIGPIPE into a plain error. A send may be partial: 4 of 10 bytes
        // taken leaves 6 for the next pass.
        const ssize_t sent = ::send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        length -= static_cast<int>(sent);
    }
    return true;
}

SocketResult clientReceive(SocketHandle socket, char* buffer, int maxLength, int timeoutMs,
                           int* count)
{
    *count = 0;
    // poll also reports hang-ups and errors unasked, so an ended link reaches recv, which tells
    // the cases apart.
    pollfd waiting{socket, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
        return SocketPending;
    }
    if (ready < 0) {
        return SocketFailed;
    }
    ssize_t received;
    do {
        received = ::recv(socket, buffer, static_cast<size_t>(maxLength), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return SocketFailed;
    }
    *count = static_cast<int>(received);
    // Zero means end of stream only if maxLength is above 0.
    return received == 0 ? SocketPeerClosed : SocketDone;
}
