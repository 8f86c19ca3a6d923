// The connect steps both client socket layers share: look the host up once,
// then walk its addresses, one non-blocking connect at a time.
#include <cstring>

#include "platform/client_socket.h"
#include "platform/client_socket_system.h"

bool clientResolve(const char* host, unsigned short port, std::vector<PeerAddress>* addresses,
                   std::string* why, long* error)
{
    addresses->clear();
    long ignored = 0;
    if (error == nullptr) {
        error = &ignored;
    }
    *error = 0;
    if (!clientSocketsReady(why)) {
        return false;
    }
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    const int lookup = getaddrinfo(host, service.c_str(), &hints, &found);
    if (lookup != 0) {
        *why = lookupFailureText(lookup);
        *error = lookup;
        return false;
    }
    for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
        PeerAddress peer;
        if (address->ai_addrlen > sizeof peer.bytes) {
            continue;
        }
        peer.family = address->ai_family;
        peer.length = static_cast<int>(address->ai_addrlen);
        std::memcpy(peer.bytes, address->ai_addr, address->ai_addrlen);
        addresses->push_back(peer);
    }
    freeaddrinfo(found);
    if (addresses->empty()) {
        *why = "no address to connect to";
        return false;
    }
    return true;
}

namespace {

// A connect to a port of this machine where nothing listens can meet itself:
// when the system picks that very port as the local end, the two halves of
// the handshake match and the socket is connected to itself, echoing every
// byte sent. That is no peer.
bool connectedToItself(SocketHandle socket)
{
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t localLength = sizeof local;
    socklen_t peerLength = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        return false;
    }
    if (local.ss_family != peer.ss_family) {
        return false;
    }
    if (local.ss_family == AF_INET) {
        const auto* mine = reinterpret_cast<const sockaddr_in*>(&local);
        const auto* theirs = reinterpret_cast<const sockaddr_in*>(&peer);
        return mine->sin_port == theirs->sin_port &&
               std::memcmp(&mine->sin_addr, &theirs->sin_addr, sizeof mine->sin_addr) == 0;
    }
    if (local.ss_family == AF_INET6) {
        const auto* mine = reinterpret_cast<const sockaddr_in6*>(&local);
        const auto* theirs = reinterpret_cast<const sockaddr_in6*>(&peer);
        return mine->sin6_port == theirs->sin6_port &&
               std::memcmp(&mine->sin6_addr, &theirs->sin6_addr, sizeof mine->sin6_addr) == 0;
    }
    return false;
}

// Hands a connected socket over to the caller.
SocketResult connected(ConnectAttempt* attempt, SocketHandle* socket)
{
    connectSettle(attempt->socket);
    *socket = attempt->socket;
    attempt->socket = InvalidSocket;
    return SocketDone;
}

void dropPending(ConnectAttempt* attempt)
{
    if (attempt->socket != InvalidSocket) {
        socketClose(attempt->socket);
        attempt->socket = InvalidSocket;
    }
}

// Begins on the current address, moving on past every one that fails at
// once, until one connects or waits or none is left.
SocketResult beginFromCurrent(ConnectAttempt* attempt, SocketHandle* socket)
{
    while (attempt->current < attempt->addresses.size()) {
        long error = 0;
        const SocketResult begun =
            connectBegin(attempt->addresses[attempt->current], &attempt->socket, &error);
        if (begun == SocketDone) {
            if (!connectedToItself(attempt->socket)) {
                return connected(attempt, socket);
            }
            dropPending(attempt);
            error = connectRefusedError();
        }
        if (begun == SocketPending) {
            return SocketPending;
        }
        attempt->why = socketErrorText(error);
        attempt->error = error;
        ++attempt->current;
    }
    if (attempt->addresses.empty()) {
        attempt->why = "no address to connect to";
    }
    return SocketFailed;
}

// The current address failed with error: on to the next.
SocketResult moveOn(ConnectAttempt* attempt, long error, SocketHandle* socket)
{
    dropPending(attempt);
    attempt->why = socketErrorText(error);
    attempt->error = error;
    ++attempt->current;
    return beginFromCurrent(attempt, socket);
}

}  // namespace

SocketResult clientConnectStart(ConnectAttempt* attempt, SocketHandle* socket)
{
    dropPending(attempt);
    attempt->current = 0;
    std::string why;
    if (!clientSocketsReady(&why)) {
        attempt->why = why;
        attempt->error = 0;
        attempt->current = attempt->addresses.size();
        return SocketFailed;
    }
    return beginFromCurrent(attempt, socket);
}

SocketResult clientConnectFinish(ConnectAttempt* attempt, int waitMs, SocketHandle* socket)
{
    if (attempt->socket == InvalidSocket) {
        return beginFromCurrent(attempt, socket);
    }
    long error = 0;
    const SocketResult checked = connectCheck(attempt->socket, waitMs, &error);
    if (checked == SocketDone) {
        return connectedToItself(attempt->socket) ? moveOn(attempt, connectRefusedError(), socket)
                                                  : connected(attempt, socket);
    }
    if (checked == SocketPending) {
        return SocketPending;
    }
    return moveOn(attempt, error, socket);
}

SocketResult clientConnectSkip(ConnectAttempt* attempt, SocketHandle* socket)
{
    if (attempt->socket == InvalidSocket) {
        return beginFromCurrent(attempt, socket);
    }
    return moveOn(attempt, connectTimedOutError(), socket);
}

void clientConnectCancel(ConnectAttempt* attempt)
{
    dropPending(attempt);
    attempt->current = attempt->addresses.size();
}
