#include "tools/hub/hub_pictures.h"

#include <algorithm>
#include <map>

#include "protocol/protocol.h"
#include "protocol/watch_lines.h"
#include "tools/hub/hub_pacing.h"

namespace {

// The markers that prove the window shows the state: the first one's reply
// shows the client's messages handled, the second, sent after it, that a
// later pass of the viewer's loop has drawn them.
constexpr int ProofMarkers = 2;

// Where the kernel's count cannot be read: the frames the viewer may still
// need for what is in flight, counted twice over.
constexpr double UnknownReadingMargin = 2;

// The longest the other clients wait for the viewer to read what the hub
// sent it, where only the kernel's count proves a picture: a viewer that
// stops reading (stopped in a debugger) must not stop the session.
constexpr double MostHoldMs = 2000;

// The most requests one watcher may have waiting, so that a watcher that
// asks without end holds neither the hub's memory nor its captures.
constexpr std::size_t MostPicturesAsked = 4;
// Nor may answers it has not read pile up past this.
constexpr std::size_t MostUnreadAnswerBytes = 64u << 20;

HubPeer* connected(std::vector<HubPeer>* peers, int id)
{
    for (HubPeer& peer : *peers) {
        if (peer.id == id) {
            return &peer;
        }
    }
    return nullptr;
}

void answerFailed(Hub* hub, const HubPicture& picture, const std::string& why)
{
    hub->console.push_back("watcher " + std::to_string(picture.watcher) +
                           "'s picture failed: " + why);
    hubTellWatcher(hub, picture.watcher, watchPictureFailedLine(picture.client, picture.sent, why),
                   true);
}

// Sends the next marker of the proof, or, where the viewer answers no query
// now, the query twice for the kernel's count to follow.
void sendProof(Hub* hub, HubPicture* picture, double nowMs)
{
    const std::string marker = hubMarker(hub->model);
    if (!marker.empty()) {
        hubSendMarker(hub, marker);
        picture->markers += 1;
        picture->awaited = hub->forwarded;
        picture->stage = PictureProving;
        return;
    }
    // In the twist mode a query changes nothing and costs one pass.
    hubSendMarker(hub, protocolQueryMessage() + protocolQueryMessage());
    const double frames = static_cast<double>(hub->forwarded - hub->handled) + 1;
    picture->kernelDeadlineMs = nowMs + frames * hub->pace.frameMs * UnknownReadingMargin;
    picture->holdUntilMs = nowMs + MostHoldMs;
    picture->stage = PictureAwaitingKernel;
}

// One request taken as far as it goes; false when it is done with (dropped
// or answered).
bool advance(Hub* hub, HubPicture* picture, double nowMs,
             HubViewerReading (*reading)(const Hub& hub))
{
    const HubPeer* watcher = connected(&hub->watchers, picture->watcher);
    if (watcher == nullptr) {
        return false;
    }
    if (picture->stage == PictureAwaitingMessages &&
        std::min(watcher->answerBytes, watcher->out.size()) > MostUnreadAnswerBytes) {
        answerFailed(hub, *picture, "this watcher has not read the pictures answered before");
        return false;
    }
    if (picture->stage == PictureTaking || picture->stage == PictureDrawn) {
        return true;
    }
    if (hub->viewerEnded || hub->model.ended) {
        answerFailed(hub, *picture, "the viewer has ended");
        return false;
    }
    if (picture->stage == PictureAwaitingMessages) {
        const HubPeer* client = connected(&hub->clients, picture->client);
        if (client == nullptr) {
            answerFailed(hub, *picture,
                         "client " + std::to_string(picture->client) +
                             " is not connected, or left before the hub had all its messages");
            return false;
        }
        if (client->taken < picture->sent) {
            return true;
        }
        sendProof(hub, picture, nowMs);
        return true;
    }
    if (picture->stage == PictureProving) {
        if (hub->replied < picture->awaited) {
            return true;
        }
        if (picture->markers < ProofMarkers) {
            sendProof(hub, picture, nowMs);
            return true;
        }
        picture->stage = PictureDrawn;
        return true;
    }
    // PictureAwaitingKernel: the messages sent are in the viewer's hands
    // only once nothing waits for the hub to write it.
    if (!hub->toViewer.empty()) {
        return true;
    }
    const HubViewerReading read = reading(*hub);
    if (read == ViewerReadAll ||
        (read == ViewerReadingUnknown && nowMs >= picture->kernelDeadlineMs)) {
        picture->stage = PictureDrawn;
    } else if (read == ViewerStillReading && nowMs >= picture->holdUntilMs) {
        answerFailed(hub, *picture,
                     "the viewer did not read what the hub sent it within " +
                         std::to_string(static_cast<int>(MostHoldMs / 1000)) + " s");
        return false;
    }
    return true;
}

}  // namespace

void hubPicturesStep(Hub* hub, double nowMs, HubViewerReading (*reading)(const Hub& hub))
{
    std::vector<HubPicture> kept;
    std::map<int, std::size_t> asked;
    // A request's step may queue markers, never another request.
    for (std::size_t at = 0; at < hub->pictures.size(); ++at) {
        HubPicture picture = hub->pictures[at];
        if (++asked[picture.watcher] > MostPicturesAsked) {
            answerFailed(hub, picture,
                         "this watcher has " + std::to_string(MostPicturesAsked) +
                             " pictures asked already: ask again once one is answered");
            continue;
        }
        if (advance(hub, &picture, nowMs, reading)) {
            kept.push_back(picture);
        }
    }
    hub->pictures = kept;
}

int hubPictureToTake(Hub* hub)
{
    for (const HubPicture& picture : hub->pictures) {
        if (picture.stage == PictureTaking) {
            return 0;
        }
    }
    for (HubPicture& picture : hub->pictures) {
        if (picture.stage == PictureDrawn) {
            picture.stage = PictureTaking;
            return picture.ticket;
        }
    }
    return 0;
}

void hubPictureTaken(Hub* hub, int ticket, bool taken, const std::string& png,
                     const std::string& why)
{
    for (std::size_t at = 0; at < hub->pictures.size(); ++at) {
        const HubPicture picture = hub->pictures[at];
        if (picture.ticket != ticket) {
            continue;
        }
        hub->pictures.erase(hub->pictures.begin() + static_cast<long>(at));
        if (taken) {
            hub->console.push_back("watcher " + std::to_string(picture.watcher) +
                                   "'s picture: " + std::to_string(png.size()) + " bytes of PNG");
            hubTellWatcher(hub, picture.watcher,
                           watchPictureLine(picture.client, picture.sent, png), true);
        } else {
            answerFailed(hub, picture, why);
        }
        return;
    }
}

bool hubPicturesWaitOnTime(const Hub& hub)
{
    return std::any_of(hub.pictures.begin(), hub.pictures.end(), [](const HubPicture& picture) {
        return picture.stage == PictureAwaitingKernel || picture.stage == PictureTaking;
    });
}
