/*
 * Keeps two views of the viewer: the state its watch lines have reported, and that state with this
 * client's own unanswered messages played on top. The caller adds received bytes with
 * followerTake, takes whole lines out with followerNextLine until it returns false, and gives each
 * to followerLine. What it sends goes to followerSent as well, and a send or refuse line for this
 * client later removes one message from that queue.
 */
#include "tools/client/session_follow.h"

#include "tools/client/watch_state.h"

namespace {

void dropOneMessage(std::string* unechoed)
{
    unechoed->erase(0, static_cast<size_t>(MessageLength));
}

void named(SessionFollower* follower, int client, const std::string& name)
{
    follower->clients[client] = name;
    if (!follower->localName.empty() && name == follower->localName) {
        follower->me = client;
    }
}

}  // namespace

void followerStart(SessionFollower* follower, const std::string& localName)
{
    *follower = SessionFollower();
    follower->localName = localName;
}

void followerSetLink(SessionFollower* follower, const std::string& localName)
{
    follower->localName = localName;
    // The clients already heard of are searched again, so the new name is found even when its line
    // came before this call.
    follower->me = -1;
    for (const auto& client : follower->clients) {
        if (client.second == localName) {
            follower->me = client.first;
        }
    }
}

void followerTake(SessionFollower* follower, const std::string& bytes)
{
    follower->partial += bytes;
}

bool followerNextLine(SessionFollower* follower, std::string* line)
{
    const size_t end = follower->partial.find('\n');
    if (end == std::string::npos) {
        return false;
    }
    *line = follower->partial.substr(0, end);
    // From "ab", a line feed and "cd", the line is "ab" and "cd" waits for more bytes.
    follower->partial.erase(0, end + 1);
    return true;
}

WatchLine followerLine(SessionFollower* follower, const std::string& text)
{
    const WatchLine line = parseWatchLine(text);
    switch (line.kind) {
    case WatchGreeting:
        follower->greeted = true;
        follower->version = line.number;
        follower->viewerName = line.text;
        break;
    case WatchState:
    case WatchSurface:
    case WatchLattice:
        takeWatchState(line, &follower->forwarded);
        break;
    case WatchClient:
    case WatchJoin:
        named(follower, line.number, line.text);
        break;
    case WatchOwner:
        follower->owner = line.number;
        break;
    case WatchReady:
        follower->ready = true;
        break;
    case WatchSend:
        // The message enters the reported state as it leaves the queue, so followerModel does not
        // count it twice.
        followMessage(&follower->forwarded, line.bytes);
        if (line.number == follower->me) {
            dropOneMessage(&follower->unechoed);
        }
        break;
    case WatchRefuse:
        // A refused message leaves the queue without reaching forwarded, so its expected effect
        // disappears from followerModel.
        if (line.number == follower->me) {
            dropOneMessage(&follower->unechoed);
        }
        break;
    case WatchLeave:
        follower->clients.erase(line.number);
        break;
    case WatchEnd:
        follower->ended = true;
        follower->forwarded.ended = true;
        break;
    case WatchReply:
    case WatchClaim:
    case WatchPictureAsk:
    case WatchPicture:
    case WatchPictureFailed:
    case WatchUnknown:
    case WatchBroken:
        break;
    }
    return line;
}

void followerSent(SessionFollower* follower, const std::string& bytes)
{
    follower->unechoed += bytes;
}

ViewerModel followerModel(const SessionFollower& follower)
{
    ViewerModel model = follower.forwarded;
    const std::string& unechoed = follower.unechoed;
    // Messages are replayed oldest first on a copy; a tail shorter than MessageLength is not
    // played until its remaining bytes are added.
    for (size_t at = 0; at + MessageLength <= unechoed.size(); at += MessageLength) {
        followMessage(&model, unechoed.substr(at, static_cast<size_t>(MessageLength)));
    }
    return model;
}

bool followerJoined(const SessionFollower& follower)
{
    return follower.ready && follower.me >= 0;
}

bool followerOwns(const SessionFollower& follower)
{
    return follower.me >= 0 && follower.owner == follower.me;
}
