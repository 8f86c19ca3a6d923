#pragma once
// Two connected stream sockets of the system, so the socket steps of the
// control link act on a real connection with a peer the test controls.
// Each system has its own: Winsock has no socketpair and no dup.
#include <string>

#include "platform/socket_layer.h"

struct SocketPair {
    SocketHandle ours = InvalidSocket;
    SocketHandle peer = InvalidSocket;
};

#ifdef _WIN32
#include "socket_pair_win32.h"
#else
#include <cerrno>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

inline SocketPair connectedPair()
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        return {};
    }
    return {ends[0], ends[1]};
}

inline bool isOpen(int descriptor)
{
    return ::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF;
}

// A second handle on the same socket.
inline SocketHandle secondHandle(SocketHandle socket)
{
    return ::dup(socket);
}

// Everything the peer can read now without waiting; `ended` tells whether the
// other side has closed its sending direction.
inline std::string drainPeer(int peer, bool* ended)
{
    std::string bytes;
    *ended = false;
    char chunk[64];
    for (;;) {
        const ssize_t count = ::recv(peer, chunk, sizeof chunk, MSG_DONTWAIT);
        if (count == 0) {
            *ended = true;
            return bytes;
        }
        if (count < 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
}
#endif
