/*
 * Carries out the barrier chosen for the model. Proof by replies is done after two rounds of query
 * and reply; the other two proofs end in a loop that polls the kernel's count until all is read,
 * the count is unknown or the time is up.
 */
#include "tools/client/drawn_wait.h"

#include <chrono>
#include <thread>

#include "platform/peer_reading.h"
#include "tools/client/drawn_barrier.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often the kernel's count is read while the viewer works off what
// came: a pass of its loop takes about this long.
constexpr int KernelCountEveryMs = 2;

bool sendQuery(ViewerLink* link, ViewerModel* model, const std::string& query, std::string* why)
{
    if (!linkSend(link, query)) {
        *why = "the connection to the viewer is gone";
        return false;
    }
    // Followed only once the send has succeeded, so the model doesn't run ahead of what was sent.
    followMessage(model, query);
    return true;
}

bool awaitReply(ViewerLink* link, int timeoutMs, std::string* why)
{
    std::string reply;
    switch (linkAwaitReply(link, timeoutMs, &reply)) {
    case GotReply:
        return true;
    case ConnectionGone:
        *why = "the viewer closed the connection";
        return false;
    case NoReplyInTime:
        break;
    }
    *why = "the viewer did not answer its query within " + std::to_string(timeoutMs) + " ms";
    return false;
}

}  // namespace

bool waitUntilDrawn(ViewerLink* link, ViewerModel* model, int timeoutMs, bool* proven,
                    std::string* why)
{
    // Taken once, before any query: sendQuery changes the model, and both rounds must send the
    // same text.
    const DrawnBarrier barrier = drawnBarrier(*model);
    *proven = true;
    if (barrier.proof == ProofByReplies) {
        // The timeout holds for each reply, so with 500 ms the two rounds may wait about 1000 ms.
        for (int round = 0; round < 2; ++round) {
            if (!sendQuery(link, model, barrier.query, why) || !awaitReply(link, timeoutMs, why)) {
                return false;
            }
        }
        return true;
    }
    if (barrier.proof == ProofByKernelCount) {
        for (int round = 0; round < 2; ++round) {
            if (!sendQuery(link, model, barrier.query, why)) {
                return false;
            }
        }
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        std::string unknown;
        const PeerReading reading = peerReading(link->socket, &unknown);
        if (reading == PeerReadAll) {
            return true;
        }
        // The result is still true here, so a caller must look at *proven as well.
        if (reading == PeerUnknown) {
            *proven = false;
            return true;
        }
        // Checked after the reading, so even a timeout of 0 reads the count once.
        if (Clock::now() >= deadline) {
            *why =
                "the viewer did not read what was sent within " + std::to_string(timeoutMs) + " ms";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(KernelCountEveryMs));
    }
}
