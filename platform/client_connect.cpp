// The connect loop both client socket layers share: look the host up, try
// each address, and try again every tenth of a second until the deadline.
#include <chrono>
#include <thread>

#include "platform/client_socket.h"
#include "platform/client_socket_system.h"

namespace {

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

ClientSocket clientConnect(const char* host, unsigned short port, double timeoutSeconds,
                           std::string* why)
{
    if (!clientSocketsReady(why))
        return NoClientSocket;
    auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long long>(timeoutSeconds * 1000.0));
    std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    for (;;) {
        addrinfo* addresses = nullptr;
        int lookup = getaddrinfo(host, service.c_str(), &hints, &addresses);
        if (lookup != 0) {
            *why = lookupFailureText(lookup);
        } else {
            for (addrinfo* address = addresses; address; address = address->ai_next) {
                int waitMs = millisecondsLeft(deadline);
                // Each try gets a moment even at the deadline, so a zero timeout
                // still means one real attempt.
                ClientSocket socket =
                    connectOnce(address, waitMs > 1000 ? 1000 : (waitMs < 100 ? 100 : waitMs), why);
                if (socket != NoClientSocket) {
                    freeaddrinfo(addresses);
                    return socket;
                }
            }
            freeaddrinfo(addresses);
        }
        int left = millisecondsLeft(deadline);
        if (left == 0)
            return NoClientSocket;
        std::this_thread::sleep_for(std::chrono::milliseconds(left < 100 ? left : 100));
    }
}
