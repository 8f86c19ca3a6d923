#include "tools/hub/hub_routing.h"

#include <algorithm>

#include "protocol/protocol.h"
#include "protocol/watch_lines.h"
#include "tools/client/watch_state.h"

namespace {

constexpr std::size_t MessageBytes = MessageLength;
constexpr std::size_t ReplyBytes = ReplyLength;

void say(Hub* hub, const std::string& line)
{
    hub->console.push_back(line);
}

// Queues bytes for a peer, unless that would take its backlog past the
// limit: then it has stopped reading, and is dropped instead of the hub
// holding ever more for it (or waiting on it).
void queueFor(Hub* hub, HubPeer* peer, const std::string& bytes, const char* role);

void tellWatchers(Hub* hub, const std::string& line)
{
    for (HubPeer& watcher : hub->watchers) {
        queueFor(hub, &watcher, line, "watcher");
    }
}

void queueFor(Hub* hub, HubPeer* peer, const std::string& bytes, const char* role)
{
    if (peer->dropped) {
        return;
    }
    if (peer->out.size() + bytes.size() > hub->outputLimit) {
        peer->dropped = true;
        say(hub, std::string(role) + " " + std::to_string(peer->id) +
                     " dropped: it stopped reading (" + std::to_string(peer->out.size()) +
                     " bytes waiting for it)");
        peer->out.clear();
        if (std::string(role) == "client") {
            tellWatchers(hub, watchLeaveLine(peer->id, ""));
        }
        return;
    }
    peer->out += bytes;
}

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

void forward(Hub* hub, int id, const std::string& message)
{
    if (hub->model.ended) {
        return;
    }
    if (messageReply(hub->model, message) == ReplyOne) {
        hub->replyOwners.push_back(id);
    }
    followMessage(&hub->model, message);
    hub->toViewer += message;
    tellWatchers(hub, watchSendLine(id, message));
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
    return client.id;
}

void hubClientBytes(Hub* hub, int id, const std::string& bytes)
{
    HubPeer* client = findIn(&hub->clients, id);
    if (client == nullptr || client->dropped) {
        return;
    }
    client->unsent += bytes;
    std::size_t at = 0;
    for (; client->unsent.size() - at >= MessageBytes; at += MessageBytes) {
        forward(hub, id, client->unsent.substr(at, MessageBytes));
        // Forwarding may have dropped watchers, never this client: the
        // vector of clients is untouched, so the pointer holds.
    }
    client->unsent.erase(0, at);
}

void hubClientLeft(Hub* hub, int id)
{
    HubPeer* client = findIn(&hub->clients, id);
    if (client == nullptr) {
        return;
    }
    const std::string unsent = client->unsent;
    if (unsent.empty()) {
        say(hub, "client " + std::to_string(id) + " left");
    } else {
        say(hub, "client " + std::to_string(id) + " left mid-message; its " +
                     std::to_string(unsent.size()) + " last bytes were not forwarded");
    }
    removeFrom(&hub->clients, id);
    tellWatchers(hub, watchLeaveLine(id, unsent));
}

int hubWatcherJoined(Hub* hub, const std::string& name, SocketHandle socket)
{
    HubPeer watcher;
    watcher.id = hub->nextId++;
    watcher.socket = socket;
    watcher.name = name;
    std::string start = watchGreetingLine(hub->viewerName) + watchStateLines(hub->model);
    for (const HubPeer& client : hub->clients) {
        if (!client.dropped) {
            start += watchClientLine(client.id, client.name);
        }
    }
    start += watchReadyLine();
    if (hub->viewerEnded) {
        start += watchEndLine();
    }
    hub->watchers.push_back(watcher);
    say(hub, "watcher " + std::to_string(watcher.id) + " joined from " + name);
    queueFor(hub, &hub->watchers.back(), start, "watcher");
    return watcher.id;
}

void hubWatcherLeft(Hub* hub, int id)
{
    if (findIn(&hub->watchers, id) == nullptr) {
        return;
    }
    removeFrom(&hub->watchers, id);
    say(hub, "watcher " + std::to_string(id) + " left");
}

void hubViewerBytes(Hub* hub, const std::string& bytes)
{
    hub->fromViewer += bytes;
    std::size_t at = 0;
    for (; hub->fromViewer.size() - at >= ReplyBytes; at += ReplyBytes) {
        const std::string reply = hub->fromViewer.substr(at, ReplyBytes);
        if (hub->replyOwners.empty()) {
            // The model knows every message the viewer has had, so this
            // means the hub was not the viewer's first client.
            say(hub, "a reply nobody asked for: " + watchEscape(reply) +
                         " (was another client connected to the viewer first?)");
            continue;
        }
        const int owner = hub->replyOwners.front();
        hub->replyOwners.pop_front();
        tellWatchers(hub, watchReplyLine(owner, reply));
        if (HubPeer* client = findIn(&hub->clients, owner)) {
            queueFor(hub, client, reply, "client");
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

void hubForget(Hub* hub, int id)
{
    removeFrom(&hub->clients, id);
    removeFrom(&hub->watchers, id);
}
