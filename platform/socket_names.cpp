/*
 * Turns the address of either end of a socket into text. Both public functions let the system fill
 * a sockaddr_storage, which has room for IPv4 and IPv6 alike, and pass it to addressName, which
 * chooses the form by address family.
 */
#include "platform/socket_names.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace {

std::string addressName(const sockaddr_storage& address)
{
    char text[INET6_ADDRSTRLEN] = "?";
    if (address.ss_family == AF_INET) {
        // The port is in network byte order: the bytes 0x1F 0x90 become 8080 through ntohs.
        const sockaddr_in in = *reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(in.sin_port));
    }
    if (address.ss_family == AF_INET6) {
        const sockaddr_in6 in6 = *reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        // The brackets keep the colon before the port apart from those within the address.
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(in6.sin6_port));
    }
    return "?";
}

}  // namespace

std::string socketLocalName(SocketHandle socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return "?";
    }
    return addressName(address);
}

std::string socketPeerName(SocketHandle socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return "?";
    }
    return addressName(address);
}
