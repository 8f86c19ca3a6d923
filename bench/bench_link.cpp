/*
 * Keeps the single control connection to the viewer and turns its byte stream into timed
 * three-digit replies. connectViewer must succeed before messages are sent or replies awaited, and
 * all functions share viewerLink. Bytes read beyond the replies asked for stay in unread for the
 * next receiveReplies call.
 */
#include "bench/bench_link.h"

#include <chrono>
#include <thread>

#include "bench/bench_processes.h"
#include "platform/bench_socket.h"

namespace {

constexpr unsigned short ControlPort = 55555;
constexpr int ReplyLength = 3;

struct LinkRecord {
    BenchSocket socket = NoBenchSocket;
    std::string unread;     // bytes read but not yet taken as replies
    double lastRead = 0.0;  // when the last read returned
};
LinkRecord viewerLink;

}  // namespace

// The clock's zero point is arbitrary, so only differences between two calls mean anything; being
// steady, it is not shifted by changes to the system time.
double benchNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void connectViewer(double seconds)
{
    const double deadline = benchNow() + seconds;
    // The viewer may not be listening yet, so refused attempts are repeated, but a viewer that has
    // ended stops the wait at once.
    while ((viewerLink.socket = benchConnect(ControlPort)) == NoBenchSocket) {
        if (benchNow() > deadline || !viewerRunning()) {
            benchFail("cannot connect to the viewer on port 55555; its console:\n" +
                      viewerConsole());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    viewerLink.unread.clear();
}

void sendMessages(const std::string& bytes)
{
    if (!benchSendAll(viewerLink.socket, bytes.data(), static_cast<int>(bytes.size()))) {
        benchFail("the viewer closed the connection; its console:\n" + viewerConsole());
    }
}

void receiveReplies(int count, std::vector<double>* arrivals, std::vector<std::string>* replies,
                    double timeoutSeconds)
{
    // One deadline covers all count replies together, not each in turn.
    const double deadline = benchNow() + timeoutSeconds;
    int taken = 0;
    for (;;) {
        // Every reply completed by a read arrived when that read returned.
        while (viewerLink.unread.size() >= ReplyLength && taken < count) {
            const std::string reply = viewerLink.unread.substr(0, ReplyLength);
            viewerLink.unread.erase(0, ReplyLength);
            for (char c : reply) {
                if (c < '0' || c > '9') {
                    benchFail("the viewer sent a reply that is not three digits");
                }
            }
            if (arrivals != nullptr) {
                arrivals->push_back(viewerLink.lastRead);
            }
            if (replies != nullptr) {
                replies->push_back(reply);
            }
            ++taken;
        }
        if (taken == count) {
            return;
        }
        const int waitMs = static_cast<int>((deadline - benchNow()) * 1000.0);
        if (waitMs <= 0) {
            benchFail("no reply from the viewer within " + std::to_string(timeoutSeconds) + " s (" +
                      std::to_string(taken) + " of " + std::to_string(count) + ")");
        }
        char chunk[512];
        const int got = benchReceive(viewerLink.socket, chunk, sizeof chunk, waitMs);
        if (got == BenchReceiveTimedOut) {
            // Going round again recomputes the remaining time, and the check above then reports
            // how many replies came.
            continue;
        }
        if (got <= 0) {
            benchFail("the viewer closed the connection; its console:\n" + viewerConsole());
        }
        viewerLink.lastRead = benchNow();
        viewerLink.unread.append(chunk, static_cast<size_t>(got));
    }
}

void closeViewerLink()
{
    if (viewerLink.socket == NoBenchSocket) {
        return;
    }
    // The result is ignored because the viewer may already be gone; resetting the socket makes a
    // second call do nothing.
    benchSendAll(viewerLink.socket, "Q000", 4);
    benchClose(viewerLink.socket);
    viewerLink.socket = NoBenchSocket;
}
