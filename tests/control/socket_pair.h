#pragma once
// Two ends of a real loopback TCP connection made with the system's own
// sockets through the socket layers, so the socket steps of the control link
// act on a connection with a peer the test controls.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/client_socket.h"
#include "platform/socket_layer.h"

#ifdef _WIN32
#include <winsock2.h>
#else
#include <cerrno>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

// The numbers the same failure gives on each system.
struct SystemErrors {
    long deadHandle;
    long notConnected;
    long wouldBlock;
    long addressInUse;
    long refused;
};
#ifdef _WIN32
constexpr SystemErrors Expected = {10038 /* WSAENOTSOCK */, 10057 /* WSAENOTCONN */,
                                   10035 /* WSAEWOULDBLOCK */, 10048 /* WSAEADDRINUSE */,
                                   10061 /* WSAECONNREFUSED */};
#else
constexpr SystemErrors Expected = {EBADF, ENOTCONN, EWOULDBLOCK, EADDRINUSE, ECONNREFUSED};
#endif

struct SocketPair {
    SocketHandle ours = InvalidSocket;  // the accepted end, as the viewer holds it
    SocketHandle peer = InvalidSocket;  // the client's end
};

inline SocketPair connectedPair()
{
    // Winsock counts its starts, and each release by the code under test
    // undoes one; when the count reaches 0 every socket goes. So the test
    // side holds starts of its own, more than a test releases, for good.
    static const bool started = [] {
        bool ok = true;
        for (int i = 0; i < 16; ++i) {
            unsigned major = 0;
            unsigned minor = 0;
            ok = ok && socketLayerStart(&major, &minor);
        }
        return ok;
    }();
    SocketPair pair;
    const SocketHandle listener = socketCreateTcp();
    if (!started || listener == InvalidSocket) {
        return pair;
    }
    ConnectAttempt attempt;
    std::string why;
    if (socketBindAny(listener, 0) && socketListen(listener, 1) &&
        clientResolve("127.0.0.1", socketLocalPort(listener), &attempt.addresses, &why)) {
        SocketHandle client = InvalidSocket;
        SocketResult step = clientConnectStart(&attempt, &client);
        if (step == SocketPending) {
            step = clientConnectFinish(&attempt, 5000, &client);
        }
        if (step == SocketDone) {
            pair.ours = socketAccept(listener);
            pair.peer = client;
        }
        clientConnectCancel(&attempt);
    }
    socketClose(listener);
    return pair;
}

// The loopback address of a port, as the client's resolver gives it.
inline PeerAddress loopback(unsigned short port)
{
    std::vector<PeerAddress> found;
    std::string why;
    EXPECT_TRUE(clientResolve("127.0.0.1", port, &found, &why)) << why;
    return found.empty() ? PeerAddress() : found[0];
}

inline SocketHandle listening(int backlog)
{
    const SocketHandle listener = socketCreateTcp();
    EXPECT_TRUE(socketBindAny(listener, 0) && socketListen(listener, backlog));
    return listener;
}

// A port nothing listens on: one the system just handed out and took back.
inline unsigned short closedPort()
{
    const SocketHandle listener = listening(1);
    const unsigned short port = socketLocalPort(listener);
    socketClose(listener);
    return port;
}

// Runs a connect to its end, however long it stays pending.
inline SocketResult connectToTheEnd(ConnectAttempt* attempt, SocketHandle* connected)
{
    SocketResult step = clientConnectStart(attempt, connected);
    while (step == SocketPending) {
        step = clientConnectFinish(attempt, 5000, connected);
    }
    return step;
}

// What the peer reads until it has at least `atLeast` bytes, the stream ends
// or nothing comes for two seconds, and then whatever is there already;
// `ended` tells whether the other side closed its sending direction.
inline std::string readPeer(SocketHandle peer, size_t atLeast, bool* ended)
{
    std::string bytes;
    *ended = false;
    char chunk[64];
    for (;;) {
        int count = 0;
        const SocketResult got =
            clientReceive(peer, chunk, sizeof chunk, bytes.size() < atLeast ? 2000 : 0, &count);
        if (got == SocketPeerClosed) {
            *ended = true;
        }
        if (got != SocketDone) {
            return bytes;
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
}

// What a connected socket sends reaches the listener's next accepted
// connection (not, say, the socket itself); then all three are closed.
inline void expectSendReachesListener(SocketHandle connected, SocketHandle listener)
{
    const SocketHandle accepted = socketAccept(listener);
    ASSERT_TRUE(clientSendAll(connected, "S052", 4));
    bool ended = false;
    EXPECT_EQ(readPeer(accepted, 4, &ended), "S052");
    socketCloseOrderly(connected);
    socketClose(accepted);
    socketClose(listener);
}

// Another program's listener on a port the system picks: bound with no
// option of ours, as most programs bind.
inline SocketHandle plainListener()
{
    const SocketHandle listener = socketCreateTcp();
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        !socketListen(listener, 1)) {
        socketClose(listener);
        return InvalidSocket;
    }
    return listener;
}

#ifdef _WIN32
inline bool isOpen(SocketHandle socket)
{
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) ==
               0 ||
           WSAGetLastError() != WSAENOTSOCK;
}

// A second handle on the same socket (Winsock has no dup).
inline SocketHandle secondHandle(SocketHandle socket)
{
    WSAPROTOCOL_INFOW info = {};
    if (WSADuplicateSocketW(socket, GetCurrentProcessId(), &info) != 0) {
        return InvalidSocket;
    }
    return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
}
#else
inline bool isOpen(SocketHandle socket)
{
    return ::fcntl(socket, F_GETFD) != -1 || errno != EBADF;
}

// A second handle on the same socket.
inline SocketHandle secondHandle(SocketHandle socket)
{
    return ::dup(socket);
}
#endif
