#pragma once
// The Winsock side of socket_pair.h: a loopback TCP connection stands in for
// socketpair, WSADuplicateSocket for dup. Included by socket_pair.h only.
#include <winsock2.h>
#include <ws2tcpip.h>

inline SocketPair connectedPair()
{
    // Winsock counts its starts, and each release by the code under test
    // undoes one; when the count reaches 0 every socket goes. So the test
    // side holds starts of its own, more than a test releases, for good.
    static const bool started = [] {
        WSADATA data = {};
        bool ok = true;
        for (int i = 0; i < 16; ++i) {
            ok = ok && WSAStartup(MAKEWORD(2, 2), &data) == 0;
        }
        return ok;
    }();
    if (!started) {
        return {};
    }
    SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    SocketPair pair;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener, 1) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        SOCKET client = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            pair.ours = ::accept(listener, nullptr, nullptr);
            pair.peer = client;
        } else {
            ::closesocket(client);
        }
    }
    ::closesocket(listener);
    return pair;
}

inline bool isOpen(SocketHandle socket)
{
    int type = 0;
    int length = sizeof type;
    return ::getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) ==
               0 ||
           WSAGetLastError() != WSAENOTSOCK;
}

inline SocketHandle secondHandle(SocketHandle socket)
{
    WSAPROTOCOL_INFOW info = {};
    if (WSADuplicateSocketW(socket, GetCurrentProcessId(), &info) != 0) {
        return InvalidSocket;
    }
    return WSASocketW(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &info, 0, 0);
}

// Everything the peer can read without waiting long; a loopback TCP segment
// may need a moment to arrive, unlike a socketpair's bytes. `ended` tells
// whether the other side has closed its sending direction.
inline std::string drainPeer(SocketHandle peer, bool* ended)
{
    std::string bytes;
    *ended = false;
    u_long nonBlocking = 1;
    ::ioctlsocket(peer, FIONBIO, &nonBlocking);
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(peer, &readable);
    timeval patience = {2, 0};
    ::select(0, &readable, nullptr, nullptr, &patience);
    char chunk[64];
    for (;;) {
        const int count = ::recv(peer, chunk, sizeof chunk, 0);
        if (count == 0) {
            *ended = true;
            return bytes;
        }
        if (count == SOCKET_ERROR) {
            return bytes;
        }
        bytes.append(chunk, static_cast<size_t>(count));
    }
}
