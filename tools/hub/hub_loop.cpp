#include "tools/hub/hub_loop.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/error_hints.h"
#include "platform/file_write.h"
#include "protocol/watch_lines.h"
#include "platform/random_bytes.h"
#include "platform/socket_names.h"
#include "platform/stream_server.h"
#include "tools/client/viewer_link.h"
#include "tools/hub/hub_routing.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;

// Two taper queries: answered by a fresh viewer, and leaving it as it was.
constexpr int ProbeReplies = 2;
// The replies may take as long as the connect may (a viewer just started
// opens its window first), but at least this.
constexpr double ProbeLeastSeconds = 2.0;

// Client bytes are not read while this much waits for the viewer.
constexpr std::size_t ViewerBacklogLimit = 65536;

// How long queued bytes may take to leave once the viewer has ended.
constexpr int ClosingGraceMs = 1000;

constexpr int ReadChunk = 4096;

// What a failed socket step means and what to do, on the line after the
// failure's own.
void printHint(FILE* err, long error, const HintPlace& place)
{
    const std::string hint = socketErrorHint(error, place);
    if (!hint.empty())
        std::fprintf(err, "%s\n", hint.c_str());
}

void printLines(Hub* hub, FILE* out)
{
    for (const std::string& line : hub->console) {
        std::fprintf(out, "%s\n", line.c_str());
    }
    if (!hub->console.empty()) {
        std::fflush(out);
    }
    hub->console.clear();
}

bool reachViewer(Hub* hub, const HubOptions& options, FILE* err)
{
    ViewerLink link;
    std::string why = "no attempt made";
    hub->viewerName = options.host + ":" + std::to_string(options.port);
    if (!linkConnect(&link, options.host.c_str(), options.port, options.connectTimeoutSeconds,
                     &why)) {
        std::fprintf(err, "plasticarium-hub: could not reach the viewer at %s within %g s: %s\n",
                     hub->viewerName.c_str(), options.connectTimeoutSeconds, why.c_str());
        HintPlace place;
        place.host = options.host;
        place.port = options.port;
        place.peer = "the viewer";
        printHint(err, link.connecting.error, place);
        return false;
    }
    std::string probe;
    for (int count = 0; count < ProbeReplies; ++count) {
        probe += protocolQueryMessage();
        followMessage(&hub->model, protocolQueryMessage());
    }
    const double probeSeconds = std::max(options.connectTimeoutSeconds, ProbeLeastSeconds);
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<long>(probeSeconds * 1000.0));
    std::string reply;
    bool answered = linkSend(&link, probe);
    for (int count = 0; answered && count < ProbeReplies; ++count) {
        answered = linkAwaitReply(&link, millisecondsUntil(deadline), &reply) == GotReply;
    }
    if (!answered) {
        if (link.lost) {
            std::fprintf(err, "plasticarium-hub: the viewer at %s closed the connection\n",
                         hub->viewerName.c_str());
        } else {
            std::fprintf(err,
                         "plasticarium-hub: the viewer at %s did not answer within %g s: another "
                         "client holds it (it serves only its first client: start the hub "
                         "right after the viewer)\n",
                         hub->viewerName.c_str(), probeSeconds);
        }
        linkClose(&link);
        return false;
    }
    hub->viewerSocket = link.socket;
    socketSetNonBlocking(hub->viewerSocket);
    return true;
}

bool listenOn(const HubOptions& options, int port, const char* whom, SocketHandle* listener,
              FILE* err)
{
    std::string why;
    long error = 0;
    *listener = streamListen(options.bind.c_str(), port, &why, &error);
    if (*listener == InvalidSocket) {
        std::fprintf(err, "plasticarium-hub: cannot listen for %s on %s:%d: %s\n", whom,
                     options.bind.c_str(), port, why.c_str());
        HintPlace place;
        place.step = StepListen;
        place.host = options.bind;
        place.port = port;
        place.portOption = port == options.listen ? "--listen" : "--watch";
        place.holder = "a hub";
        printHint(err, error, place);
        return false;
    }
    return true;
}

// How a connection broke: the system's words and its error number.
struct LinkBreak {
    std::string why;
    long error = 0;
};

// Writes what is queued for a peer, as much as the kernel takes now.
// False when the connection broke.
bool flush(SocketHandle socket, std::string* out, LinkBreak* broke)
{
    while (!out->empty()) {
        int count = 0;
        const SocketResult sent = streamSend(socket, out->data(), static_cast<int>(out->size()),
                                             &count, &broke->why, &broke->error);
        if (sent == SocketFailed) {
            return false;
        }
        if (sent == SocketPending) {
            return true;
        }
        out->erase(0, static_cast<std::size_t>(count));
    }
    return true;
}

enum ReadOutcome { ReadSome, ReadEnded, ReadBroken };

// Takes what the kernel holds for the socket now, up to `most` bytes: a
// client's receive queue can hold megabytes, which must stay there while
// the viewer's backlog is full.
ReadOutcome readAll(SocketHandle socket, std::string* bytes, LinkBreak* broke,
                    std::size_t most = std::string::npos)
{
    char buffer[ReadChunk];
    while (bytes->size() < most) {
        int count = 0;
        const int wanted = static_cast<int>(std::min<std::size_t>(ReadChunk, most - bytes->size()));
        const SocketResult got =
            streamReceive(socket, buffer, wanted, &count, &broke->why, &broke->error);
        if (got == SocketDone) {
            bytes->append(buffer, static_cast<std::size_t>(count));
            continue;
        }
        if (got == SocketPending) {
            return ReadSome;
        }
        return got == SocketPeerClosed ? ReadEnded : ReadBroken;
    }
    return ReadSome;
}

void acceptAll(Hub* hub, SocketHandle listener, bool watcher)
{
    std::string name;
    for (;;) {
        const SocketHandle socket = streamAccept(listener, &name);
        if (socket == InvalidSocket) {
            return;
        }
        if (watcher) {
            hubWatcherJoined(hub, name, socket);
        } else {
            hubClientJoined(hub, name, socket);
        }
    }
}

void closeDropped(Hub* hub)
{
    std::vector<int> gone;
    for (const std::vector<HubPeer>* peers : {&hub->clients, &hub->watchers}) {
        for (const HubPeer& peer : *peers) {
            if (peer.dropped) {
                socketCloseOrderly(peer.socket);
                gone.push_back(peer.id);
            }
        }
    }
    for (int id : gone) {
        hubForget(hub, id);
    }
}

// One peer's turn after a wait: its bytes in, its queue out. A client's
// hang-up or broken link is a leave; so is a watcher's.
void servePeer(Hub* hub, int id, bool watcher, const StreamWatch& watch, bool readClients)
{
    HubPeer* peer = hubPeer(hub, id);
    if (peer == nullptr || peer->dropped) {
        return;
    }
    LinkBreak broke;
    bool gone = false;
    if (watch.readable && (watcher || readClients)) {
        std::string bytes;
        // A client's bytes only fill the room left in the viewer's backlog.
        const std::size_t room =
            watcher ? std::string::npos
                    : ViewerBacklogLimit - std::min(hub->toViewer.size(), ViewerBacklogLimit);
        const ReadOutcome read = readAll(peer->socket, &bytes, &broke, room);
        if (!watcher && !bytes.empty()) {
            hubClientBytes(hub, id, bytes);
        } else if (watcher && !bytes.empty()) {
            hubWatcherBytes(hub, id, bytes);
        }
        gone = read != ReadSome;
    }
    peer = hubPeer(hub, id);
    if (!gone && peer != nullptr && !peer->dropped && !peer->out.empty()) {
        gone = !flush(peer->socket, &peer->out, &broke);
    }
    if (gone && peer != nullptr) {
        const SocketHandle socket = peer->socket;
        if (watcher) {
            hubWatcherLeft(hub, id);
        } else {
            hubClientLeft(hub, id);
        }
        socketCloseOrderly(socket);
    }
}

bool anythingQueued(const Hub& hub)
{
    for (const std::vector<HubPeer>* peers : {&hub.clients, &hub.watchers}) {
        for (const HubPeer& peer : *peers) {
            if (!peer.dropped && !peer.out.empty()) {
                return true;
            }
        }
    }
    return false;
}

void closeEveryone(Hub* hub)
{
    for (std::vector<HubPeer>* peers : {&hub->clients, &hub->watchers}) {
        for (const HubPeer& peer : *peers) {
            socketCloseOrderly(peer.socket);
        }
        peers->clear();
    }
    for (SocketHandle* listener : {&hub->clientListener, &hub->watchListener}) {
        if (*listener != InvalidSocket) {
            socketCloseOrderly(*listener);
            *listener = InvalidSocket;
        }
    }
}

struct WatchedPeer {
    int id;
    bool watcher;
};

// One wait and what follows it. False when the wait itself failed.
bool turn(Hub* hub, int timeoutMs, LinkBreak* viewerProblem, FILE* err)
{
    std::vector<StreamWatch> watches;
    std::vector<WatchedPeer> peers;
    const bool viewerOpen = !hub->viewerEnded;
    // Room for the viewer first: while its backlog is full, clients wait.
    const bool readClients = viewerOpen && hub->toViewer.size() < ViewerBacklogLimit;
    auto watch = [&watches](SocketHandle socket, bool wantRead, bool wantWrite) {
        StreamWatch added;
        added.socket = socket;
        added.wantRead = wantRead;
        added.wantWrite = wantWrite;
        watches.push_back(added);
    };
    if (viewerOpen) {
        watch(hub->viewerSocket, true, !hub->toViewer.empty());
        watch(hub->clientListener, true, false);
        watch(hub->watchListener, true, false);
    }
    for (const std::vector<HubPeer>* list : {&hub->clients, &hub->watchers}) {
        const bool watcher = list == &hub->watchers;
        for (const HubPeer& peer : *list) {
            // Once the viewer has ended, only what is still queued matters.
            if (!viewerOpen && peer.out.empty()) {
                continue;
            }
            watch(peer.socket, watcher ? viewerOpen : readClients, !peer.out.empty());
            peers.push_back({peer.id, watcher});
        }
    }
    std::string why;
    if (!streamWait(watches.data(), static_cast<int>(watches.size()), timeoutMs, &why)) {
        std::fprintf(err, "plasticarium-hub: waiting on the sockets failed: %s\n", why.c_str());
        return false;
    }
    std::size_t at = 0;
    if (viewerOpen) {
        const StreamWatch& viewer = watches[0];
        if (viewer.readable) {
            std::string bytes;
            LinkBreak broke;
            const ReadOutcome read = readAll(hub->viewerSocket, &bytes, &broke);
            hubViewerBytes(hub, bytes);
            if (read != ReadSome) {
                if (read == ReadBroken) {
                    *viewerProblem = broke;
                }
                hubViewerEnded(hub);
            }
        }
        if (!hub->viewerEnded && viewer.writable &&
            !flush(hub->viewerSocket, &hub->toViewer, viewerProblem)) {
            hubViewerEnded(hub);
        }
        if (!hub->viewerEnded && watches[1].readable) {
            acceptAll(hub, hub->clientListener, false);
        }
        if (!hub->viewerEnded && watches[2].readable) {
            acceptAll(hub, hub->watchListener, true);
        }
        at = 3;
    }
    for (const WatchedPeer& peer : peers) {
        servePeer(hub, peer.id, peer.watcher, watches[at++], readClients && !hub->viewerEnded);
    }
    // Whatever the clients sent goes out at once when there is room: most
    // turns then need no second wait for the viewer's side.
    if (!hub->viewerEnded && !hub->toViewer.empty() &&
        !flush(hub->viewerSocket, &hub->toViewer, viewerProblem)) {
        hubViewerEnded(hub);
    }
    closeDropped(hub);
    return true;
}

// A new key for the session, written where --owner-key says, for the user
// alone to read. It is never printed.
bool makeKey(Hub* hub, const std::string& file, FILE* err)
{
    unsigned char bytes[SessionKeyDigits / 2];
    std::string why;
    if (!randomBytes(bytes, sizeof bytes, &why)) {
        std::fprintf(err, "plasticarium-hub: cannot make the session's key: %s\n", why.c_str());
        return false;
    }
    static const char digits[] = "0123456789abcdef";
    std::string key;
    for (unsigned char byte : bytes) {
        key += digits[byte >> 4];
        key += digits[byte & 15];
    }
    if (!writeWholeFile(file, key + "\n", NewFilePrivate, &why)) {
        std::fprintf(err, "plasticarium-hub: --owner-key: %s\n", why.c_str());
        return false;
    }
    hub->key = key;
    return true;
}

// The key file goes with the session, unless another has taken its place.
void removeKey(const Hub& hub, const std::string& file)
{
    if (hub.key.empty()) {
        return;
    }
    FILE* kept = std::fopen(file.c_str(), "rb");
    if (kept == nullptr) {
        return;
    }
    char text[SessionKeyDigits + 2] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, kept);
    std::fclose(kept);
    if (std::string(text, length) == hub.key + "\n") {
        std::remove(file.c_str());
    }
}

}  // namespace

int runHub(const HubOptions& options, FILE* out, FILE* err)
{
    Hub hub;
    hub.outputLimit = static_cast<std::size_t>(options.clientBuffer);
    hub.quitRule = options.quit;
    hub.guestRule = options.guests;
    // Every port first: a hub that cannot start must not take the viewer's
    // one client link, or nobody could use the viewer after it.
    const bool started =
        listenOn(options, options.listen, "clients", &hub.clientListener, err) &&
        listenOn(options, watchPort(options), "watchers", &hub.watchListener, err) &&
        (options.ownerKeyFile.empty() || makeKey(&hub, options.ownerKeyFile, err)) &&
        reachViewer(&hub, options, err);
    if (!started) {
        closeEveryone(&hub);
        if (hub.viewerSocket != InvalidSocket) {
            socketCloseOrderly(hub.viewerSocket);
        }
        removeKey(hub, options.ownerKeyFile);
        return ExitFailed;
    }
    std::fprintf(out, "plasticarium-hub ready: clients on %s, watchers on %s, viewer at %s\n",
                 socketLocalName(hub.clientListener).c_str(),
                 socketLocalName(hub.watchListener).c_str(), hub.viewerName.c_str());
    std::fflush(out);

    LinkBreak viewerProblem;
    bool waitFailed = false;
    while (!hub.viewerEnded && !waitFailed) {
        waitFailed = !turn(&hub, -1, &viewerProblem, err);
        printLines(&hub, out);
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ClosingGraceMs);
    while (!waitFailed && anythingQueued(hub) && millisecondsUntil(deadline) > 0) {
        waitFailed = !turn(&hub, millisecondsUntil(deadline), &viewerProblem, err);
        printLines(&hub, out);
    }
    closeEveryone(&hub);
    socketCloseOrderly(hub.viewerSocket);
    removeKey(hub, options.ownerKeyFile);
    printLines(&hub, out);
    if (waitFailed) {
        return ExitFailed;
    }
    if (!viewerProblem.why.empty()) {
        std::fprintf(err, "plasticarium-hub: the link to the viewer broke: %s\n",
                     viewerProblem.why.c_str());
        HintPlace place;
        place.step = StepLink;
        place.host = options.host;
        place.port = options.port;
        place.peer = "the viewer";
        printHint(err, viewerProblem.error, place);
        return ExitFailed;
    }
    return ExitDone;
}
