#include "tools/hub/hub_routing.h"

#include <algorithm>

#include "protocol/protocol.h"
#include "protocol/watch_lines.h"
#include "tools/client/watch_state.h"

namespace {

constexpr std::size_t MessageBytes = MessageLength;
constexpr std::size_t ReplyBytes = ReplyLength;
// Longer than any line a watcher may send (a claim).
constexpr std::size_t WatchLineLimit = 256;

void say(Hub* hub, const std::string& line)
{
    hub->console.push_back(line);
}

// Queues a line for a watcher, unless that would take its backlog past the
// limit: then it has stopped reading, and is dropped instead of the hub
// holding ever more for it (or waiting on it).
void queueForWatcher(Hub* hub, HubPeer* watcher, const std::string& bytes, bool answer = false)
{
    if (watcher->dropped) {
        return;
    }
    // What was written since went from the front, answers' bytes among it.
    watcher->answerBytes = std::min(watcher->answerBytes, watcher->out.size());
    if (answer) {
        watcher->answerBytes += bytes.size();
        watcher->out += bytes;
        return;
    }
    if (watcher->out.size() - watcher->answerBytes + bytes.size() > hub->outputLimit) {
        watcher->dropped = true;
        say(hub, "watcher " + std::to_string(watcher->id) + " dropped: it stopped reading (" +
                     std::to_string(watcher->out.size()) + " bytes waiting for it)");
        watcher->out.clear();
        return;
    }
    watcher->out += bytes;
}

void tellWatchers(Hub* hub, const std::string& line)
{
    for (HubPeer& watcher : hub->watchers) {
        queueForWatcher(hub, &watcher, line);
    }
}

void setOwner(Hub* hub, int owner)
{
    hub->owner = owner;
    tellWatchers(hub, watchOwnerLine(owner));
}

// The pointer leads into the vector, so it holds until a peer is added or removed.
HubPeer* findIn(std::vector<HubPeer>* peers, int id)
{
    for (HubPeer& peer : *peers) {
        if (peer.id == id) {
            return &peer;
        }
    }
    return nullptr;
}

void removeFrom(std::vector<HubPeer>* peers, int id)
{
    peers->erase(std::remove_if(peers->begin(), peers->end(),
                                [id](const HubPeer& peer) { return peer.id == id; }),
                 peers->end());
}

std::string clientName(int id)
{
    return "client " + std::to_string(id);
}

// Whether a guest may send this message; if not, why, for the console.
bool guestMay(const Hub& hub, const std::string& message, std::string* why)
{
    if (hub.guestRule == GuestsWatch) {
        *why = "the session's guests may only watch (--guests watch): its messages are refused";
        return false;
    }
    if (static_cast<unsigned char>(message[0]) == QuitByte && hub.quitRule == QuitByOwner) {
        *why = "its quit was refused: only the session's owner may end it";
        return false;
    }
    return true;
}

// A guest's message that is not forwarded: told on the watch every time,
// on the console once for each client and rule (a quit is always told).
void refuse(Hub* hub, HubPeer* client, const std::string& message, const std::string& why)
{
    const bool quit = static_cast<unsigned char>(message[0]) == QuitByte;
    if (quit || !client->refusedBefore) {
        const std::string owner =
            hub->owner >= 0 ? " (" + clientName(hub->owner) + " is)" : " (none is connected)";
        say(hub, clientName(client->id) + ": " + why + owner);
    }
    if (!quit) {
        client->refusedBefore = true;
    }
    tellWatchers(hub, watchRefuseLine(client->id, message));
}

// Constant time, so that the time a refusal takes tells nothing of the key.
bool sameKey(const std::string& given, const std::string& key)
{
    if (given.size() != key.size()) {
        return false;
    }
    unsigned char differ = 0;
    for (size_t at = 0; at < key.size(); ++at) {
        differ |= static_cast<unsigned char>(given[at] ^ key[at]);
    }
    return differ == 0;
}

// A watcher's claim that client `claimed` owns the session. The key is
// never said anywhere.
void claim(Hub* hub, int watcher, int claimed, const std::string& key)
{
    const std::string who =
        "watcher " + std::to_string(watcher) + "'s claim for " + clientName(claimed) + " refused: ";
    HubPeer* client = findIn(&hub->clients, claimed);
    if (hub->key.empty()) {
        say(hub, who + "this hub has no key (start it with --owner-key)");
    } else if (!sameKey(key, hub->key)) {
        say(hub, who + "the key is not the session's");
    } else if (client == nullptr) {
        say(hub, who + "no such client is connected");
    } else if (hub->owner >= 0 && hub->owner != claimed) {
        say(hub, who + clientName(hub->owner) + " owns the session");
    } else if (hub->owner != claimed) {
        setOwner(hub, claimed);
        say(hub, clientName(claimed) + " owns the session now: it showed the session's key");
    }
}

// A message on its way to the viewer: followed, and its reply, if one is
// due, owed to `owner`.
void forward(Hub* hub, int owner, const std::string& message)
{
    hub->forwarded += 1;
    if (messageReply(hub->model, message) == ReplyOne) {
        hub->due.push_back({owner, hub->forwarded});
        if (HubPeer* client = findIn(&hub->clients, owner)) {
            client->repliesDue += 1;
        }
    }
    followMessage(&hub->model, message);
    hub->toViewer += message;
}

}  // namespace

HubPeer* hubPeer(Hub* hub, int id)
{
    HubPeer* client = findIn(&hub->clients, id);
    return client ? client : findIn(&hub->watchers, id);
}

int hubClientJoined(Hub* hub, const std::string& name, SocketHandle socket)
{
    HubPeer client;
    client.id = hub->nextId++;
    client.socket = socket;
    client.name = name;
    hub->clients.push_back(client);
    say(hub, "client " + std::to_string(client.id) + " joined from " + name);
    tellWatchers(hub, watchJoinLine(client.id, name));
    if (hub->key.empty() && !hub->firstClientCame) {
        setOwner(hub, client.id);
        say(hub, clientName(client.id) + " owns the session: it is the hub's first client");
    }
    hub->firstClientCame = true;
    return client.id;
}

void hubClientBytes(Hub* hub, int id, const std::string& bytes)
{
    HubPeer* client = findIn(&hub->clients, id);
    if (client == nullptr || client->halfClosed) {
        return;
    }
    client->unsent += bytes;
    std::size_t at = 0;
    for (; client->unsent.size() - at >= MessageBytes; at += MessageBytes) {
        client->inbox.push_back(client->unsent.substr(at, MessageBytes));
    }
    client->unsent.erase(0, at);
}

bool hubAdmit(Hub* hub, int id, double nowMs)
{
    HubPeer* client = findIn(&hub->clients, id);
    if (client == nullptr || client->inbox.empty()) {
        return false;
    }
    const std::string message = client->inbox.front();
    client->inbox.pop_front();
    client->taken += 1;
    if (hub->model.ended) {
        return false;
    }
    std::string why;
    if (id != hub->owner && !guestMay(*hub, message, &why)) {
        refuse(hub, client, message, why);
        return false;
    }
    forward(hub, id, message);
    tellWatchers(hub, watchSendLine(id, message));
    if (hub->recording) {
        hub->recordLines += recordMessage(&hub->record, message, nowMs);
    }
    return true;
}

void hubSendMarker(Hub* hub, const std::string& marker)
{
    for (std::size_t at = 0; at + MessageBytes <= marker.size(); at += MessageBytes) {
        forward(hub, 0, marker.substr(at, MessageBytes));
    }
}

void hubClientEnded(Hub* hub, int id)
{
    if (HubPeer* client = findIn(&hub->clients, id)) {
        client->halfClosed = true;
    }
}

bool hubClientFinished(const Hub& hub, int id)
{
    for (const HubPeer& client : hub.clients) {
        if (client.id == id) {
            // After the viewer has ended nothing more will come for it.
            const bool owed = !hub.viewerEnded && (!client.inbox.empty() || client.repliesDue > 0);
            return client.halfClosed && !owed && client.out.empty();
        }
    }
    return false;
}

void hubClientLeft(Hub* hub, int id)
{
    HubPeer* client = findIn(&hub->clients, id);
    if (client == nullptr) {
        return;
    }
    const std::string unsent = client->unsent;
    const std::string waiting = client->inbox.empty()
                                    ? ""
                                    : "; " + std::to_string(client->inbox.size()) +
                                          " of its messages still waited, and were not forwarded";
    if (unsent.empty()) {
        say(hub, "client " + std::to_string(id) + " left" + waiting);
    } else {
        say(hub, "client " + std::to_string(id) + " left mid-message; its " +
                     std::to_string(unsent.size()) + " last bytes were not forwarded" + waiting);
    }
    removeFrom(&hub->clients, id);
    tellWatchers(hub, watchLeaveLine(id, unsent));
    if (id == hub->owner) {
        setOwner(hub, -1);
        say(hub, hub->key.empty()
                     ? "the owner has left: nobody may end the session now but Escape in the "
                       "viewer's window"
                     : "the owner has left: a panel that shows the session's key may take its "
                       "place (plasticarium-panel --launch)");
    }
}

int hubWatcherJoined(Hub* hub, const std::string& name, SocketHandle socket)
{
    HubPeer watcher;
    watcher.id = hub->nextId++;
    watcher.socket = socket;
    watcher.name = name;
    std::string start = watchGreetingLine(hub->viewerName) + watchStateLines(hub->model);
    for (const HubPeer& client : hub->clients) {
        start += watchClientLine(client.id, client.name);
    }
    start += watchOwnerLine(hub->owner) + watchReadyLine();
    if (hub->viewerEnded) {
        start += watchEndLine();
    }
    hub->watchers.push_back(watcher);
    say(hub, "watcher " + std::to_string(watcher.id) + " joined from " + name);
    queueForWatcher(hub, &hub->watchers.back(), start);
    return watcher.id;
}

void hubWatcherBytes(Hub* hub, int id, const std::string& bytes)
{
    HubPeer* watcher = findIn(&hub->watchers, id);
    if (watcher == nullptr || watcher->dropped) {
        return;
    }
    watcher->lineIn += bytes;
    size_t start = 0;
    for (size_t end; (end = watcher->lineIn.find('\n', start)) != std::string::npos;
         start = end + 1) {
        const WatchLine line = parseWatchLine(watcher->lineIn.substr(start, end - start));
        if (line.kind == WatchClaim) {
            claim(hub, id, line.number, line.text);
        }
        if (line.kind == WatchPictureAsk) {
            HubPicture picture;
            picture.ticket = hub->nextTicket++;
            picture.watcher = id;
            picture.client = line.number;
            picture.sent = line.values[0];
            hub->pictures.push_back(picture);
            say(hub, "watcher " + std::to_string(id) + " asks for a picture once " +
                         clientName(picture.client) + "'s first " + std::to_string(picture.sent) +
                         " messages are drawn");
        }
        // A claim may have told every watcher of the new owner; this one's
        // record still stands, since only clients are ever removed here.
        watcher = findIn(&hub->watchers, id);
    }
    watcher->lineIn.erase(0, start);
    // Nothing a watcher needs to say is longer: what is, is no line of the
    // watch's, and is not kept.
    if (watcher->lineIn.size() > WatchLineLimit) {
        watcher->lineIn.clear();
    }
}

void hubWatcherLeft(Hub* hub, int id)
{
    if (findIn(&hub->watchers, id) == nullptr) {
        return;
    }
    removeFrom(&hub->watchers, id);
    say(hub, "watcher " + std::to_string(id) + " left");
}

void hubViewerBytes(Hub* hub, const std::string& bytes, double nowMs)
{
    hub->fromViewer += bytes;
    std::size_t at = 0;
    for (; hub->fromViewer.size() - at >= ReplyBytes; at += ReplyBytes) {
        const std::string reply = hub->fromViewer.substr(at, ReplyBytes);
        if (hub->due.empty()) {
            // The model knows every message the viewer has had, so this
            // means the hub was not the viewer's first client.
            say(hub, "a reply nobody asked for: " + watchEscape(reply) +
                         " (was another client connected to the viewer first?)");
            continue;
        }
        const HubDue due = hub->due.front();
        hub->due.pop_front();
        // The viewer handles messages in order and answers a query at once:
        // everything up to this one is handled.
        hub->handled = std::max(hub->handled, due.sequence);
        hub->replied = due.sequence;
        hub->confirmedAtMs = nowMs;
        if (due.owner == 0) {
            continue;
        }
        tellWatchers(hub, watchReplyLine(due.owner, reply));
        if (HubPeer* client = findIn(&hub->clients, due.owner)) {
            client->repliesDue -= 1;
            client->out += reply;
        }
    }
    hub->fromViewer.erase(0, at);
}

void hubViewerEnded(Hub* hub)
{
    if (hub->viewerEnded) {
        return;
    }
    hub->viewerEnded = true;
    say(hub, hub->model.ended ? "the viewer ended after a quit" : "the viewer ended the session");
    tellWatchers(hub, watchEndLine());
}

void hubTellWatcher(Hub* hub, int id, const std::string& line, bool answer)
{
    if (HubPeer* watcher = findIn(&hub->watchers, id)) {
        queueForWatcher(hub, watcher, line, answer);
    }
}

// Adds no console line, as queueFor has already told of the drop.
void hubForget(Hub* hub, int id)
{
    removeFrom(&hub->clients, id);
    removeFrom(&hub->watchers, id);
}
