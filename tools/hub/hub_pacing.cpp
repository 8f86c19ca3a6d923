#include "tools/hub/hub_pacing.h"

#include <algorithm>
#include <cmath>

#include "protocol/protocol.h"

namespace {

// A frame measured outside these is a measurement gone wrong (a reply
// read late, a viewer stopped in a debugger), not a frame.
constexpr double LeastFrameMs = 0.2;
constexpr double MostFrameMs = 250;
// How much one measurement moves the frame time: a few frames' worth of
// smoothing, quick enough to follow a viewer that slows down.
constexpr double NewFrameWeight = 0.3;

long inFlight(const Hub& hub)
{
    return hub.forwarded - hub.handled;
}

bool somethingWaits(const Hub& hub)
{
    for (const HubPeer& client : hub.clients) {
        if (!client.inbox.empty()) {
            return true;
        }
    }
    return false;
}

// A picture's proof waits for the viewer to read all the hub sent
// (hub_pictures.h): nothing more goes meanwhile, a few frames.
bool heldForPicture(const Hub& hub)
{
    for (const HubPicture& picture : hub.pictures) {
        if (picture.stage == PictureAwaitingKernel) {
            return true;
        }
    }
    return false;
}

// The next client after the last one served (in the order they joined,
// which is the order of their ids) that has a message waiting; 0 for none.
int nextInTurn(const Hub& hub)
{
    int first = 0;
    for (const HubPeer& client : hub.clients) {
        if (client.inbox.empty()) {
            continue;
        }
        if (client.id > hub.lastTurn) {
            return client.id;
        }
        if (first == 0) {
            first = client.id;
        }
    }
    return first;
}

// What the replies since the last look tell of the viewer's frame.
void learnFromReplies(Hub* hub)
{
    HubPace& pace = hub->pace;
    if (hub->handled <= pace.sinceHandled) {
        return;
    }
    if (pace.markerSequence > 0 && hub->handled >= pace.markerSequence) {
        const long frames = pace.markerSequence - pace.handledAtMarker;
        const double elapsed = hub->confirmedAtMs - pace.markerSentMs;
        if (frames > 0 && elapsed > 0) {
            const double frame =
                std::clamp(elapsed / static_cast<double>(frames), LeastFrameMs, MostFrameMs);
            pace.frameMs = pace.frameMs * (1 - NewFrameWeight) + frame * NewFrameWeight;
        }
        pace.markerSequence = 0;
    }
    pace.sinceMs = hub->confirmedAtMs;
    pace.sinceHandled = hub->handled;
}

// Where no reply can tell, one message counts handled per frame gone by.
void releaseByClock(Hub* hub, double nowMs)
{
    HubPace& pace = hub->pace;
    const long frames = static_cast<long>(std::floor((nowMs - pace.sinceMs) / pace.frameMs));
    const long released = std::min(frames, inFlight(*hub));
    if (released <= 0) {
        return;
    }
    hub->handled += released;
    pace.sinceMs += static_cast<double>(released) * pace.frameMs;
    pace.sinceHandled = hub->handled;
}

void sendMarker(Hub* hub, const std::string& marker, double nowMs)
{
    HubPace& pace = hub->pace;
    pace.handledAtMarker = hub->handled;
    pace.markerSentMs = nowMs;
    hubSendMarker(hub, marker);
    pace.markerSequence = hub->forwarded;
}

}  // namespace

std::size_t hubClientRoom(const Hub& hub, const HubPeer& client)
{
    if (client.halfClosed || hub.model.ended || hub.viewerEnded ||
        client.out.size() >= hub.outputLimit || client.inbox.size() >= InboxMessages) {
        return 0;
    }
    const std::size_t room = (InboxMessages - client.inbox.size()) * MessageLength;
    return room > client.unsent.size() ? room - client.unsent.size() : 0;
}

std::string hubMarker(const ViewerModel& model)
{
    switch (model.mode) {
    case ModeTaper:
    case ModeBend:
        // The first switches to the other parameter, the second back.
        return protocolQueryMessage() + protocolQueryMessage();
    case ModeSurface:
    case ModeFfd:
        if (protocolQueryAnswered(model.mode, model.selPoint, model.selCoord)) {
            return protocolSelectMessage(model.selPoint, model.selCoord);
        }
        return "";
    default:
        return "";
    }
}

void hubForward(Hub* hub, double nowMs)
{
    learnFromReplies(hub);
    while (!hub->viewerEnded && !hub->model.ended && !heldForPicture(*hub)) {
        if (inFlight(*hub) >= ViewerWindow) {
            if (!hub->due.empty() || !somethingWaits(*hub)) {
                return;  // a reply will tell, or nobody waits to be told
            }
            const std::string marker = hubMarker(hub->model);
            if (!marker.empty()) {
                sendMarker(hub, marker, nowMs);
                return;
            }
            releaseByClock(hub, nowMs);
            if (inFlight(*hub) >= ViewerWindow) {
                return;
            }
        }
        const int next = nextInTurn(*hub);
        if (next == 0) {
            return;
        }
        if (inFlight(*hub) == 0) {
            // The viewer was idle: its frames count from now.
            hub->pace.sinceMs = nowMs;
            hub->pace.sinceHandled = hub->handled;
        }
        hub->lastTurn = next;
        hubAdmit(hub, next, nowMs);
    }
}

double hubNextWakeMs(const Hub& hub)
{
    if (hub.viewerEnded || hub.model.ended || inFlight(hub) < ViewerWindow || !hub.due.empty() ||
        !somethingWaits(hub) || !hubMarker(hub.model).empty()) {
        return -1;
    }
    return hub.pace.sinceMs + hub.pace.frameMs;
}
