#include "tools/hub/hub_loop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/error_hints.h"
#include "platform/file_write.h"
#include "platform/peer_reading.h"
#include "platform/random_bytes.h"
#include "protocol/watch_lines.h"
#include "platform/socket_names.h"
#include "platform/stop_request.h"
#include "platform/stream_server.h"
#include "tools/client/viewer_link.h"
#include "tools/hub/hub_capture.h"
#include "tools/hub/hub_pacing.h"
#include "tools/hub/hub_pictures.h"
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

// Two probe replies closer than this were read in one go; a gap wider than
// the bound is a viewer still opening its window, not a frame.
constexpr double LeastProbeGapMs = 0.2;
constexpr double MostProbeFrameMs = 50;

// How long queued bytes may take to leave once the viewer has ended.
constexpr int ClosingGraceMs = 1000;

// The size of one read, not a limit on a message: readAll repeats until the kernel has no more.
constexpr int ReadChunk = 4096;

// How often a picture's proof or capture is looked at while it waits on
// the kernel's count or the exporter: about a pass of the viewer's loop.
constexpr int PictureLookMs = 2;

double nowMs()
{
    return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count();
}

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
    // Flushed so that the lines show at once even when the output is a pipe or a file, which stdio
    // would buffer.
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
    // The viewer answers one query a frame: two replies read apart are the
    // pace's first measure of a frame (read together, they tell nothing).
    double lastReplyMs = 0;
    for (int count = 0; answered && count < ProbeReplies; ++count) {
        answered = linkAwaitReply(&link, millisecondsUntil(deadline), &reply) == GotReply;
        const double at = nowMs();
        if (answered && count > 0 && at - lastReplyMs >= LeastProbeGapMs) {
            hub->pace.frameMs = std::min(at - lastReplyMs, MostProbeFrameMs);
        }
        lastReplyMs = at;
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

// ReadSome means the connection stands, even if no byte came. Bytes read before an end or a break
// are handed over too, so callers use them before they act on the outcome.
enum ReadOutcome { ReadSome, ReadEnded, ReadBroken };

// Takes what the kernel holds for the socket now, up to `room` bytes: the
// rest stays there, and TCP holds back the peer.
ReadOutcome readUpTo(SocketHandle socket, std::size_t room, std::string* bytes, LinkBreak* broke)
{
    char buffer[ReadChunk];
    while (room > 0) {
        int count = 0;
        const int ask = static_cast<int>(std::min<std::size_t>(room, ReadChunk));
        const SocketResult got =
            streamReceive(socket, buffer, ask, &count, &broke->why, &broke->error);
        if (got == SocketDone) {
            bytes->append(buffer, static_cast<std::size_t>(count));
            room -= static_cast<std::size_t>(count);
            continue;
        }
        if (got == SocketPending) {
            return ReadSome;
        }
        return got == SocketPeerClosed ? ReadEnded : ReadBroken;
    }
    return ReadSome;
}

ReadOutcome readAll(SocketHandle socket, std::string* bytes, LinkBreak* broke)
{
    return readUpTo(socket, static_cast<std::size_t>(-1), bytes, broke);
}

// The loop's own part of the state: when the process has no descriptor to
// spare, the listeners wait until one comes free, and the console has said
// so (once: at the limit, every peer that leaves lets one more in, and the
// next accept meets the limit again).
struct Accepting {
    bool paused = false;
    bool said = false;
};

void acceptAll(Hub* hub, SocketHandle listener, bool watcher, Accepting* accepting)
{
    for (;;) {
        SocketHandle socket = InvalidSocket;
        std::string name;
        std::string why;
        const SocketResult taken = streamAccept(listener, &socket, &name, &why);
        if (taken == SocketPending) {
            return;
        }
        if (taken == SocketFailed) {
            // A connection waits in the listener's queue, which stays
            // readable: the listeners are not watched until a peer leaves,
            // so the loop does not spin on them.
            if (!accepting->said) {
                hub->console.push_back("cannot take a new connection: " + why +
                                       " (the limit of open files, ulimit -n, is reached); the "
                                       "others go on, and a new one waits until a peer leaves");
            }
            accepting->said = true;
            accepting->paused = true;
            return;
        }
        if (watcher) {
            hubWatcherJoined(hub, name, socket);
        } else {
            hubClientJoined(hub, name, socket);
        }
    }
}

void closeDropped(Hub* hub, Accepting* accepting)
{
    std::vector<int> gone;
    for (const HubPeer& peer : hub->watchers) {
        if (peer.dropped) {
            socketCloseOrderly(peer.socket);
            gone.push_back(peer.id);
        }
    }
    for (int id : gone) {
        hubForget(hub, id);
        accepting->paused = false;
    }
}

void clientGone(Hub* hub, int id, SocketHandle socket, Accepting* accepting)
{
    hubClientLeft(hub, id);
    socketCloseOrderly(socket);
    accepting->paused = false;
}

// A client's turn after a wait: as many of its bytes as its inbox has room
// for, its replies out; once it has ended its side and had all it is owed,
// it is closed.
void serveClient(Hub* hub, int id, const StreamWatch& watch, Accepting* accepting)
{
    HubPeer* client = hubPeer(hub, id);
    if (client == nullptr) {
        return;
    }
    LinkBreak broke;
    bool broken = false;
    const std::size_t room = hubClientRoom(*hub, *client);
    if (watch.readable && !client->halfClosed && room > 0) {
        std::string bytes;
        const ReadOutcome read = readUpTo(client->socket, room, &bytes, &broke);
        hubClientBytes(hub, id, bytes);
        if (read == ReadEnded) {
            hubClientEnded(hub, id);
        }
        broken = read == ReadBroken;
    }
    client = hubPeer(hub, id);
    if (!broken && client != nullptr && !client->out.empty()) {
        broken = !flush(client->socket, &client->out, &broke);
    }
    if (client != nullptr && (broken || hubClientFinished(*hub, id))) {
        clientGone(hub, id, client->socket, accepting);
    }
}

// A watcher's turn: what it sends is read for a claim; its lines go out.
void serveWatcher(Hub* hub, int id, const StreamWatch& watch, Accepting* accepting)
{
    HubPeer* watcher = hubPeer(hub, id);
    if (watcher == nullptr || watcher->dropped) {
        return;
    }
    LinkBreak broke;
    bool gone = false;
    if (watch.readable) {
        std::string bytes;
        gone = readAll(watcher->socket, &bytes, &broke) != ReadSome;
        hubWatcherBytes(hub, id, bytes);
    }
    watcher = hubPeer(hub, id);
    if (!gone && watcher != nullptr && !watcher->dropped && !watcher->out.empty()) {
        gone = !flush(watcher->socket, &watcher->out, &broke);
    }
    if (gone && watcher != nullptr) {
        const SocketHandle socket = watcher->socket;
        hubWatcherLeft(hub, id);
        socketCloseOrderly(socket);
        accepting->paused = false;
    }
}

// After the viewer has ended: whatever is still queued goes out (a client's
// input is no longer read, so a stream that only ends is no leave yet).
void serveClosing(Hub* hub, int id, const StreamWatch& watch)
{
    HubPeer* peer = hubPeer(hub, id);
    if (peer == nullptr || peer->out.empty()) {
        return;
    }
    LinkBreak broke;
    if (watch.writable && !flush(peer->socket, &peer->out, &broke)) {
        peer->out.clear();
    }
}

// Dropped peers do not count: servePeer never flushes them, so waiting for their queues would be
// pointless.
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

// Listeners that were never opened are skipped, so this also serves a start that failed halfway.
// The viewer's socket is left to runHub.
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

// Says whose watch stands at the matching place in the wait list. It holds an id because a pointer
// into the peer lists might not survive the turn.
struct WatchedPeer {
    int id;
    bool watcher;
};

HubViewerReading viewerReading(const Hub& hub)
{
    std::string why;
    switch (peerReading(hub.viewerSocket, &why)) {
    case PeerReadAll:
        return ViewerReadAll;
    case PeerStillReading:
        return ViewerStillReading;
    case PeerUnknown:
        break;
    }
    return ViewerReadingUnknown;
}

// The pictures proven drawn are taken one at a time, each answered once its
// capture has ended.
void takePictures(Hub* hub, HubCapture* capture)
{
    bool taken = false;
    std::string png;
    std::string why;
    if (capture->program.running && captureEnded(capture, &taken, &png, &why)) {
        hubPictureTaken(hub, capture->ticket, taken, png, why);
    }
    if (capture->program.running) {
        return;
    }
    const int ticket = hubPictureToTake(hub);
    if (ticket != 0 && !captureStart(capture, ticket, &why)) {
        hubPictureTaken(hub, ticket, false, "", "cannot take the picture: " + why);
    }
}

// How long the wait may last: until the pace lets a message go, else as
// long as nothing happens.
int waitFor(const Hub& hub, int limitMs)
{
    auto earlier = [](int a, int b) { return a < 0 ? b : b < 0 ? a : std::min(a, b); };
    // A request to stop is seen within stopPollMs where it cannot end the
    // wait itself.
    limitMs = earlier(limitMs, stopPollMs());
    if (hubPicturesWaitOnTime(hub)) {
        limitMs = earlier(limitMs, PictureLookMs);
    }
    const double wake = hubNextWakeMs(hub);
    if (wake < 0) {
        return limitMs;
    }
    return earlier(limitMs, static_cast<int>(std::max(0.0, std::ceil(wake - nowMs()))));
}

// One wait and what follows it. False when the wait itself failed.
bool turn(Hub* hub, int timeoutMs, Accepting* accepting, HubCapture* capture,
          LinkBreak* viewerProblem, FILE* err)
{
    std::vector<StreamWatch> watches;
    std::vector<WatchedPeer> peers;
    const bool viewerOpen = !hub->viewerEnded;
    auto watch = [&watches](SocketHandle socket, bool wantRead, bool wantWrite) {
        StreamWatch added;
        added.socket = socket;
        added.wantRead = wantRead;
        added.wantWrite = wantWrite;
        watches.push_back(added);
    };
    if (viewerOpen) {
        watch(hub->viewerSocket, true, !hub->toViewer.empty());
        watch(hub->clientListener, !accepting->paused, false);
        watch(hub->watchListener, !accepting->paused, false);
    }
    for (const std::vector<HubPeer>* list : {&hub->clients, &hub->watchers}) {
        const bool watcher = list == &hub->watchers;
        for (const HubPeer& peer : *list) {
            // Once the viewer has ended, only what is still queued matters.
            if (!viewerOpen && peer.out.empty()) {
                continue;
            }
            const bool read = viewerOpen && (watcher || hubClientRoom(*hub, peer) > 0);
            watch(peer.socket, read, !peer.out.empty());
            peers.push_back({peer.id, watcher});
        }
    }
    // Last, so that every place above stays as it is: a request to stop
    // ends the wait (it is only read by stopRequested).
    if (stopRequestDescriptor() >= 0) {
        watch(static_cast<SocketHandle>(stopRequestDescriptor()), true, false);
    }
    std::string why;
    if (!streamWait(watches.data(), static_cast<int>(watches.size()), waitFor(*hub, timeoutMs),
                    &why)) {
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
            hubViewerBytes(hub, bytes, nowMs());
            if (read != ReadSome) {
                if (read == ReadBroken) {
                    *viewerProblem = broke;
                }
                hubViewerEnded(hub);
            }
        }
        // A listener in error or hung up counts as readable too; while
        // accepting is paused it is not asked, so it cannot spin the loop.
        if (!hub->viewerEnded && !accepting->paused && watches[1].readable) {
            acceptAll(hub, hub->clientListener, false, accepting);
        }
        if (!hub->viewerEnded && !accepting->paused && watches[2].readable) {
            acceptAll(hub, hub->watchListener, true, accepting);
        }
        at = 3;
    }
    for (const WatchedPeer& peer : peers) {
        const StreamWatch& found = watches[at++];
        if (hub->viewerEnded) {
            serveClosing(hub, peer.id, found);
        } else if (peer.watcher) {
            serveWatcher(hub, peer.id, found, accepting);
        } else {
            serveClient(hub, peer.id, found, accepting);
        }
    }
    // What the clients sent goes out as the pace allows, and at once when
    // there is room: most turns then need no second wait for the viewer.
    hubForward(hub, nowMs());
    hubPicturesStep(hub, nowMs(), viewerReading);
    takePictures(hub, capture);
    if (!hub->viewerEnded && !hub->toViewer.empty() &&
        !flush(hub->viewerSocket, &hub->toViewer, viewerProblem)) {
        hubViewerEnded(hub);
    }
    // A client that ended its side and whose last message needed no reply
    // is done now, though its socket has nothing more to tell.
    for (const HubPeer& client : std::vector<HubPeer>(hub->clients)) {
        if (!hub->viewerEnded && hubClientFinished(*hub, client.id)) {
            clientGone(hub, client.id, client.socket, accepting);
        }
    }
    closeDropped(hub, accepting);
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

// --record: the new file is begun before the hub reaches the viewer, so
// that a record that cannot be made leaves the viewer free.
bool beginRecord(const std::string& file, FileWrite* write, FILE* err)
{
    std::string why;
    if (!beginNewFileWrite(file, NewFileShared, write, &why)) {
        std::fprintf(err, "plasticarium-hub: --record: %s\n", why.c_str());
        return false;
    }
    return true;
}

// What the session has added to the record goes to the file at once, so
// that the scratch file holds it all should the hub be ended by force.
void writeRecord(Hub* hub, FileWrite* write)
{
    if (write->file != nullptr && !hub->recordLines.empty()) {
        std::fputs(hub->recordLines.c_str(), write->file);
        std::fflush(write->file);
    }
    hub->recordLines.clear();
}

// The record put in its place; false when it could not be (said on err).
bool finishRecord(Hub* hub, FileWrite* write, FILE* out, FILE* err)
{
    if (write->file == nullptr) {
        return true;
    }
    writeRecord(hub, write);
    std::string why;
    if (!finishNewFileWrite(write, &why)) {
        std::fprintf(err, "plasticarium-hub: --record: %s\n", why.c_str());
        return false;
    }
    std::fprintf(out, "plasticarium-hub: the session's record: %s\n", write->target.c_str());
    std::fflush(out);
    return true;
}

}  // namespace

int runHub(const HubOptions& options, FILE* out, FILE* err)
{
    Hub hub;
    FileWrite record;
    hub.outputLimit = static_cast<std::size_t>(options.clientBuffer);
    hub.quitRule = options.quit;
    hub.guestRule = options.guests;
    // Every port first: a hub that cannot start must not take the viewer's
    // one client link, or nobody could use the viewer after it.
    const bool started =
        listenOn(options, options.listen, "clients", &hub.clientListener, err) &&
        listenOn(options, watchPort(options), "watchers", &hub.watchListener, err) &&
        (options.ownerKeyFile.empty() || makeKey(&hub, options.ownerKeyFile, err)) &&
        (options.recordFile.empty() || beginRecord(options.recordFile, &record, err)) &&
        reachViewer(&hub, options, err);
    if (!started) {
        closeEveryone(&hub);
        if (hub.viewerSocket != InvalidSocket) {
            socketCloseOrderly(hub.viewerSocket);
        }
        removeKey(hub, options.ownerKeyFile);
        abandonFileWrite(&record);
        return ExitFailed;
    }
    if (record.file != nullptr) {
        hub.recording = true;
        hub.recordLines = recordBegin(&hub.record, hub.model, nowMs(),
                                      "A Plasticarium session, recorded by plasticarium-hub");
        writeRecord(&hub, &record);
    }
    std::fprintf(out, "plasticarium-hub ready: clients on %s, watchers on %s, viewer at %s\n",
                 socketLocalName(hub.clientListener).c_str(),
                 socketLocalName(hub.watchListener).c_str(), hub.viewerName.c_str());
    std::fflush(out);

    LinkBreak viewerProblem;
    bool waitFailed = false;
    Accepting accepting;
    HubCapture capture;
    while (!hub.viewerEnded && !waitFailed && !stopRequested()) {
        waitFailed = !turn(&hub, -1, &accepting, &capture, &viewerProblem, err);
        printLines(&hub, out);
        writeRecord(&hub, &record);
    }
    const bool stopped = !hub.viewerEnded && !waitFailed;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ClosingGraceMs);
    while (!stopped && !waitFailed && anythingQueued(hub) && millisecondsUntil(deadline) > 0) {
        waitFailed =
            !turn(&hub, millisecondsUntil(deadline), &accepting, &capture, &viewerProblem, err);
        printLines(&hub, out);
    }
    captureAbandon(&capture);
    closeEveryone(&hub);
    socketCloseOrderly(hub.viewerSocket);
    removeKey(hub, options.ownerKeyFile);
    printLines(&hub, out);
    if (stopped) {
        std::fprintf(out, "plasticarium-hub: asked to stop: every connection closed; the viewer, "
                          "which takes no second client, runs on until its window is closed\n");
    }
    const bool recorded = finishRecord(&hub, &record, out, err);
    if (waitFailed || !recorded) {
        return ExitFailed;
    }
    if (stopped) {
        return ExitDone;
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
