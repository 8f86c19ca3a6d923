// The kernel's counts on Linux: SIOCOUTQ for our end, /proc/net/tcp{,6}
// for the peer's receive queue.
#include "platform/peer_reading.h"

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

namespace {

// The address as /proc/net/tcp writes it: the 32-bit words of the address
// in the kernel's byte order as hex, then ":" and the port in hex.
std::string procAddress(const sockaddr_storage& address)
{
    char text[64] = "";
    if (address.ss_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
        std::snprintf(text, sizeof text, "%08X:%04X", in->sin_addr.s_addr, ntohs(in->sin_port));
    } else {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
        unsigned int words[4];
        std::memcpy(words, &in6->sin6_addr, sizeof words);
        std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", words[0], words[1], words[2],
                      words[3], ntohs(in6->sin6_port));
    }
    return text;
}

// The peer's rx_queue: the line whose local address is the peer's and whose
// remote address is ours. False when no such line is there.
bool peerQueue(const char* table, const std::string& peer, const std::string& us,
               unsigned long* queued)
{
    FILE* file = std::fopen(table, "r");
    if (file == nullptr) {
        return false;
    }
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, file) != nullptr) {
        char local[64];
        char remote[64];
        unsigned int state = 0;
        unsigned long txQueue = 0;
        unsigned long rxQueue = 0;
        if (std::sscanf(line, " %*d: %63s %63s %x %lx:%lx", local, remote, &state, &txQueue,
                        &rxQueue) == 5 &&
            peer == local && us == remote) {
            *queued = rxQueue;
            found = true;
        }
    }
    std::fclose(file);
    return found;
}

}  // namespace

PeerReading peerReading(SocketHandle socket, std::string* why)
{
    sockaddr_storage us{};
    sockaddr_storage peer{};
    socklen_t usLength = sizeof us;
    socklen_t peerLength = sizeof peer;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&us), &usLength) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
        *why = std::string("the connection has no two ends: ") + std::strerror(errno);
        return PeerUnknown;
    }
    int unsent = 0;
    if (ioctl(socket, SIOCOUTQ, &unsent) != 0) {
        *why = std::string("the kernel gives no count of unsent bytes: ") + std::strerror(errno);
        return PeerUnknown;
    }
    if (unsent > 0) {
        return PeerStillReading;
    }
    const char* table = us.ss_family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6";
    unsigned long queued = 0;
    if (!peerQueue(table, procAddress(peer), procAddress(us), &queued)) {
        *why = "the other end is not on this machine";
        return PeerUnknown;
    }
    return queued == 0 ? PeerReadAll : PeerStillReading;
}
