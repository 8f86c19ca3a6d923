/*
 * Gives the benchmark a loopback TCP connection tuned for latency. benchConnect sets the options
 * once, and benchReceive renews quick-ack after each receive that did not time out; the transfers
 * themselves go through the client socket functions. The caller owns the returned descriptor until
 * benchClose, while benchPortIsFree works on a socket of its own.
 */
#include "platform/bench_socket.h"

#include "platform/client_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

sockaddr_in addressOf(unsigned long host, unsigned short port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(static_cast<uint32_t>(host));
    return address;
}

// Linux drops quick-ack mode on its own; asking again after every receive
// keeps each reply acknowledged at once, so the viewer's Nagle timer never
// holds the next reply back.
void acknowledgeAtOnce(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

}  // namespace

BenchSocket benchConnect(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        return NoBenchSocket;
    }
    const sockaddr_in address = addressOf(INADDR_LOOPBACK, port);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return NoBenchSocket;
    }
    int one = 1;
    // Without this, a small write could wait for the acknowledgement of the one before it.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    acknowledgeAtOnce(fd);
    return fd;
}

bool benchSendAll(BenchSocket socket, const char* bytes, int length)
{
    return clientSendAll(socket, bytes, length);
}

int benchReceive(BenchSocket socket, char* buffer, int maxLength, int timeoutMs)
{
    const int received = clientReceive(socket, buffer, maxLength, timeoutMs);
    // Nothing arrived, so there is nothing to acknowledge and quick-ack is not renewed.
    if (received == ClientReceiveTimedOut) {
        return BenchReceiveTimedOut;
    }
    acknowledgeAtOnce(socket);
    return received == ClientReceiveFailed ? BenchReceiveFailed : received;
}

void benchClose(BenchSocket socket)
{
    shutdown(socket, SHUT_WR);
    close(socket);
}

bool benchPortIsFree(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) {
        return false;
    }
    // Without address reuse, connections of an earlier run still in TIME_WAIT could make the bind
    // fail.
    int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    const sockaddr_in address = addressOf(INADDR_ANY, port);
    const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // Closing at once gives the port back for the viewer to bind.
    close(fd);
    return bound;
}
