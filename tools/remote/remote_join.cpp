/*
 * Reads a hub's watch port in two stages around the client's own connection. The first stage runs
 * until the follower has the whole state, the second until it has seen the client's join. Both go
 * through readUntil and share the link and the follower in HubJoin, so lines left over from the
 * first stage are the first ones the second reads. The watch must therefore stay open between the
 * two calls.
 */
#include "tools/remote/remote_join.h"

#include <chrono>

#include "protocol/watch_lines.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point after(int milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

enum ReadOutcome { ReadDone, ReadNotHub, ReadStopped };

// Takes the watch's lines into the follower one by one until `done` says so
// (the lines after it stay for the next call) or the deadline passes. Lines
// before a greeting are no hub's; a broken line or the viewer's end stops
// it too, with the reason.
template <typename Done>
ReadOutcome readUntil(HubJoin* join, Clock::time_point deadline, Done done, std::string* why)
{
    ViewerLink* link = &join->watch;
    SessionFollower* follower = &join->follower;
    for (;;) {
        // Bytes already received are handed over before any waiting, since the line that ends the
        // wait may be among them.
        followerTake(follower, link->pending);
        link->pending.clear();
        std::string text;
        while (followerNextLine(follower, &text)) {
            // Checked before the follower sees the line, so a foreign service's first line ends
            // the attempt as no hub, not as a broken one.
            if (!follower->greeted && parseWatchLine(text).kind != WatchGreeting) {
                return ReadNotHub;
            }
            const WatchLine line = followerLine(follower, text);
            if (line.kind == WatchBroken) {
                *why = "the hub told something that makes no sense: " + line.problem;
                return ReadStopped;
            }
            if (follower->ended) {
                *why = "the viewer behind the hub has ended";
                return ReadStopped;
            }
            if (done()) {
                return ReadDone;
            }
        }
        const int left = millisecondsUntil(deadline);
        // Time is looked at only once the complete lines at hand are used up, so a line that has
        // arrived still counts at the deadline.
        if (left <= 0 || linkReceive(link, left) == LinkGone) {
            return follower->greeted ? ReadStopped : ReadNotHub;
        }
    }
}

}  // namespace

JoinOutcome openSessionWatch(const std::string& host, int watchPort, int timeoutMs, HubJoin* join,
                             std::string* why)
{
    ViewerLink* link = &join->watch;
    if (!linkConnect(link, host.c_str(), watchPort, 0.0, why)) {
        return JoinNoHub;
    }
    followerStart(&join->follower, "");
    SessionFollower* follower = &join->follower;
    *why = "the hub's watch port stopped before it told the whole state";
    // The reason set above stands when time runs out or the link drops: readUntil replaces it only
    // for a broken line or an ended viewer.
    const ReadOutcome read = readUntil(
        join, after(timeoutMs), [follower] { return follower->ready; }, why);
    if (read == ReadDone) {
        return JoinedHub;
    }
    linkClose(link);
    return read == ReadNotHub ? JoinNoHub : JoinFailed;
}

bool followUntilJoined(HubJoin* join, const std::string& localName, int timeoutMs, std::string* why)
{
    // The follower was started with an empty name, because the client's local address exists only
    // after it has connected.
    followerSetLink(&join->follower, localName);
    SessionFollower* follower = &join->follower;
    *why = "the hub's watch port did not tell this client's join";
    const bool joined = readUntil(
                            join, after(timeoutMs),
                            [follower] { return followerJoined(*follower); }, why) == ReadDone;
    linkClose(&join->watch);
    return joined;
}

std::string sessionSummary(const ViewerModel& model)
{
    return "the session the hub holds (mode " + modeName(model.mode) + ", solid " +
           (model.solid ? "on" : "off") + ", " + (model.torus ? "torus" : "cube") + ", controls " +
           (model.controls ? "on" : "off") + ")";
}
