#include "tools/client/viewer_link.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int millisecondsUntil(Clock::time_point deadline)
{
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool parsePort(const std::string& text, int* port)
{
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int value = std::stoi(text);
    if (value < 1 || value > 65535)
        return false;
    *port = value;
    return true;
}

bool linkConnect(ViewerLink* link, const char* host, int port, double timeoutSeconds,
                 std::string* why)
{
    *link = ViewerLink();
    link->socket = clientConnect(host, static_cast<unsigned short>(port), timeoutSeconds, why);
    return link->socket != NoClientSocket;
}

bool linkConnected(const ViewerLink& link)
{
    return link.socket != NoClientSocket && !link.lost;
}

bool linkSend(ViewerLink* link, const std::string& message)
{
    if (!linkConnected(*link) ||
        !clientSendAll(link->socket, message.data(), static_cast<int>(message.size()))) {
        link->lost = true;
        return false;
    }
    return true;
}

LinkReceive linkReceive(ViewerLink* link, int timeoutMs)
{
    if (!linkConnected(*link))
        return LinkGone;
    char buffer[64];
    int received = clientReceive(link->socket, buffer, sizeof buffer, timeoutMs);
    if (received == ClientReceiveTimedOut)
        return LinkNothing;
    if (received <= 0) {
        link->lost = true;
        return LinkGone;
    }
    link->pending.append(buffer, static_cast<size_t>(received));
    return LinkGotBytes;
}

bool linkTakeReply(ViewerLink* link, std::string* reply)
{
    if (link->pending.size() < ReplyLength)
        return false;
    *reply = link->pending.substr(0, ReplyLength);
    link->pending.erase(0, ReplyLength);
    return true;
}

WaitOutcome linkAwaitReply(ViewerLink* link, int timeoutMs, std::string* reply)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!linkTakeReply(link, reply)) {
        LinkReceive got = linkReceive(link, millisecondsUntil(deadline));
        if (got == LinkNothing)
            return NoReplyInTime;
        if (got == LinkGone)
            return ConnectionGone;
    }
    return GotReply;
}

void linkClose(ViewerLink* link)
{
    if (link->socket != NoClientSocket)
        clientClose(link->socket);
    *link = ViewerLink();
}
