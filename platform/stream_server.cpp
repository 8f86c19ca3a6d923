/*
 * Runs the listening and connected sockets of a poll-driven server. streamListen opens a
 * non-blocking listener, streamWait marks which sockets are ready, and streamAccept, streamReceive
 * and streamSend then act on those without blocking. SocketPending sends the caller back to the
 * wait, SocketFailed carries a reason; closing the sockets is left to the caller.
 */
#include "platform/stream_server.h"

#include <cerrno>
#include <vector>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/socket_names.h"

SocketHandle streamListen(const char* address, int port, std::string* why, long* error)
{
    // AF_UNSPEC lets the address be IPv4 or IPv6; AI_PASSIVE matters only for a null address,
    // which then means every local one.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    const int lookup = getaddrinfo(address, service.c_str(), &hints, &found);
    if (lookup != 0) {
        *why = gai_strerror(lookup);
        *error = lookup;
        return InvalidSocket;
    }
    const int fd = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
    // errno is saved before the clean-up calls, which may change it.
    if (fd < 0) {
        *error = errno;
        *why = socketErrorText(errno);
        freeaddrinfo(found);
        return InvalidSocket;
    }
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, found->ai_addr, found->ai_addrlen) != 0 || listen(fd, 16) != 0) {
        *error = errno;
        *why = socketErrorText(errno);
        close(fd);
        freeaddrinfo(found);
        return InvalidSocket;
    }
    freeaddrinfo(found);
    // A connection can vanish between the wait and the accept; a blocking listener would then hang
    // there.
    socketSetNonBlocking(fd);
    return fd;
}

SocketResult streamAccept(SocketHandle listener, SocketHandle* accepted, std::string* name,
                          std::string* why)
{
    const int fd = accept(listener, nullptr, nullptr);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            *why = socketErrorText(errno);
            return SocketFailed;
        }
        // EAGAIN, ECONNABORTED, EINTR and the rest end here: nothing to take now, try after the
        // next wait.
        return SocketPending;
    }
    socketSetNonBlocking(fd);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const int sendBuffer = StreamSendBufferBytes;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer);
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    // 60 s of silence, then 6 unanswered probes 10 s apart: a dead idle peer is dropped after
    // about 120 s.
    const int idle = StreamKeepAliveIdleSeconds;
    const int interval = StreamKeepAliveIntervalSeconds;
    const int probes = StreamKeepAliveProbes;
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    *name = socketPeerName(fd);
    *accepted = fd;
    return SocketDone;
}

SocketResult streamReceive(SocketHandle socket, char* buffer, int maxLength, int* count,
                           std::string* why, long* error)
{
    const ssize_t got = recv(socket, buffer, static_cast<size_t>(maxLength), 0);
    if (got > 0) {
        *count = static_cast<int>(got);
        return SocketDone;
    }
    *count = 0;
    // Also what recv gives for a maxLength of 0, so callers must ask for at least one byte.
    if (got == 0) {
        return SocketPeerClosed;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return SocketPending;
    }
    *error = errno;
    *why = socketErrorText(*error);
    return SocketFailed;
}

SocketResult streamSend(SocketHandle socket, const char* bytes, int length, int* count,
                        std::string* why, long* error)
{
    const ssize_t sent = send(socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
    // The count may be short: 3000 of 5000 bytes taken is SocketDone, and the caller must offer
    // the other 2000 later.
    if (sent >= 0) {
        *count = static_cast<int>(sent);
        return sent > 0 ? SocketDone : SocketPending;
    }
    *count = 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        return SocketPending;
    }
    *error = errno;
    *why = socketErrorText(*error);
    return SocketFailed;
}

bool streamWait(StreamWatch* watches, int count, int timeoutMs, std::string* why)
{
    std::vector<pollfd> polled(static_cast<size_t>(count));
    for (int at = 0; at < count; ++at) {
        polled[at].fd = watches[at].socket;
        // With neither wanted, events is 0 and poll still reports errors and hang-ups.
        polled[at].events = static_cast<short>((watches[at].wantRead ? POLLIN : 0) |
                                               (watches[at].wantWrite ? POLLOUT : 0));
    }
    int ready = poll(polled.data(), static_cast<nfds_t>(count), timeoutMs);
    if (ready < 0 && errno != EINTR) {
        *why = socketErrorText(errno);
        return false;
    }
    for (int at = 0; at < count; ++at) {
        // After a signal ready is -1: every flag is cleared and the wait counts as a success, so
        // the caller's loop simply finds nothing ready.
        const short got = ready > 0 ? polled[at].revents : 0;
        watches[at].readable = (got & (POLLIN | POLLERR | POLLHUP)) != 0;
        watches[at].writable = (got & POLLOUT) != 0;
    }
    return true;
}
