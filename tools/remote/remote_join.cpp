/*
 * Learns the state of a hub's session from its watch port, in two stages over one connection.
 * openSessionWatch reads up to the ready event, fills the model and leaves the link open. The
 * caller must then connect as a client, because followUntilJoined recognises the join by that
 * connection's local port. Until it sees it, it applies the messages told on the same link to the
 * model.
 */
#include "tools/remote/remote_join.h"

#include <chrono>
#include <cstdlib>

#include "tools/client/hub_watch.h"

namespace {

using Clock = std::chrono::steady_clock;

// Deadlines use the steady clock, so setting the system time does not stretch or cut a wait.
Clock::time_point after(int milliseconds)
{
    return Clock::now() + std::chrono::milliseconds(milliseconds);
}

// The next line of the watch port (without its line feed), read within the
// deadline; false when none came whole.
bool nextLine(ViewerLink* link, Clock::time_point deadline, std::string* line)
{
    for (;;) {
        // Bytes already received are searched before any waiting, since one receive may bring
        // several lines. A partial line stays in pending for the next round.
        const std::size_t end = link->pending.find('\n');
        if (end != std::string::npos) {
            *line = link->pending.substr(0, end);
            link->pending.erase(0, end + 1);
            return true;
        }
        const int left = millisecondsUntil(deadline);
        if (left <= 0 || linkReceive(link, left) == LinkGone) {
            return false;
        }
    }
}

// The port of a peer name "ADDRESS:PORT" (an IPv6 address holds colons
// too, the port comes after the last).
int namedPort(const std::string& name)
{
    const std::size_t colon = name.rfind(':');
    // "[::1]:4242" gives 4242. A name without a colon gives 0, which cannot match because
    // followUntilJoined requires a nonzero localPort.
    return colon == std::string::npos ? 0 : std::atoi(name.c_str() + colon + 1);
}

}  // namespace

JoinOutcome openSessionWatch(const std::string& host, int watchPort, int timeoutMs, HubJoin* join,
                             std::string* why)
{
    ViewerLink* link = &join->watch;
    if (!linkConnect(link, host.c_str(), watchPort, 0.0, why)) {
        return JoinNoHub;
    }
    // One deadline covers the greeting and the whole state together.
    const Clock::time_point deadline = after(timeoutMs);
    std::string line;
    if (!nextLine(link, deadline, &line) || parseWatchLine(line).kind != WatchGreeting) {
        linkClose(link);
        return JoinNoHub;
    }
    join->viewerName = parseWatchLine(line).text;
    // Filled apart and copied to join->model only at ready, so a state that breaks off midway is
    // not handed over.
    ViewerModel read;
    *why = "the hub's watch port stopped before it told the whole state";
    while (nextLine(link, deadline, &line)) {
        const WatchEvent event = parseWatchLine(line);
        if (event.kind == WatchState && !readWatchState(line, &read, why)) {
            *why = "the hub told a state that makes no sense: " + *why;
            break;
        }
        if (event.kind == WatchEnd) {
            *why = "the viewer behind the hub has ended";
            break;
        }
        if (event.kind == WatchReady) {
            join->model = read;
            return JoinedHub;
        }
    }
    linkClose(link);
    return JoinFailed;
}

bool followUntilJoined(HubJoin* join, int localPort, int timeoutMs, std::string* why)
{
    std::string line;
    bool joined = false;
    *why = "the hub's watch port did not tell this client's join";
    // Each line gets a fresh deadline, so timeoutMs limits the silence between lines and not the
    // whole wait.
    while (!joined && nextLine(&join->watch, after(timeoutMs), &line)) {
        const WatchEvent event = parseWatchLine(line);
        if (event.kind == WatchSend) {
            followMessage(&join->model, event.bytes);
        } else if (event.kind == WatchJoin && localPort != 0 &&
                   namedPort(event.text) == localPort) {
            joined = true;
        } else if (event.kind == WatchEnd) {
            *why = "the viewer behind the hub has ended";
            break;
        }
    }
    // Closed on success and failure alike, so the watch cannot be followed again after this call.
    linkClose(&join->watch);
    return joined;
}

std::string sessionSummary(const ViewerModel& model)
{
    return "the session the hub holds (mode " + modeName(model.mode) + ", solid " +
           (model.solid ? "on" : "off") + ", " + (model.torus ? "torus" : "cube") + ", controls " +
           (model.controls ? "on" : "off") + ")";
}
