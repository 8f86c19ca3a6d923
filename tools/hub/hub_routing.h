#pragma once
// What the hub does with the bytes it is handed, with no socket in sight:
// the hub's whole state in one record, and the events of its loop as
// functions on it. The loop (hub_loop.h) moves bytes between the sockets
// and these buffers, and the pacing (hub_pacing.h) decides when each
// client's next message goes; the unit tests drive the same functions.
//
// - Each client's stream is cut into whole four-byte messages of its own,
//   which wait in its inbox, so a client's stray bytes shift nobody else's
//   messages, and the viewer only ever sees whole ones. A partial message
//   left when a client closes is dropped.
// - hubAdmit takes the next message of a client's inbox: a guest's message
//   its rules refuse is told as refused and goes nowhere; any other is
//   followed with the client library's model, which tells whether the
//   viewer answers it, and goes to the viewer. Replies come in the order of
//   the queries, so each goes to the owner of the first query due. Queries
//   the viewer never answers queue nobody and so hold nobody up. A reply for
//   a client that has left is dropped, and one for the hub's own marker
//   (hub_pacing.h) goes nowhere: it only tells that the viewer has caught up.
// - After a quit nothing more is forwarded: the viewer never reads it.
// - A client is never dropped: one that does not read its replies is no
//   longer read (hub_pacing.h), so it cannot make more. A watcher is: one
//   that lets more than the output limit pile up has stopped reading
//   (marked; the loop closes it). The watch's lines follow what the viewer
//   takes, which the pacing bounds, so a watcher that reads keeps up.
// - A client that ends its sending side still gets the replies to what it
//   sent; the loop closes it once it has them all (hubClientFinished).
// - Watchers get the greeting, the state, the clients and the owner when
//   they join, then one line per event (protocol/watch_lines.h).
// - The session's owner: with a key, the client a watcher's claim names
//   with that key, while no owner is connected; without one, the first
//   client (for as long as it stays). A guest's quit is refused under
//   QuitByOwner, and every guest message under GuestsWatch: not forwarded,
//   told on the watch as refused, said once per client on the console.
// - While recording, each message forwarded (not the hub's markers) is
//   written down as the script line that does the same.
// - A watcher's picture request is kept in the hub's list of pictures
//   (hub_pictures.h takes each from there to its answer); a picture's
//   answer, however big, never counts as a backlog that drops its
//   watcher: only the lines queued beside it do.
//
// Known limitation: the model starts from a fresh viewer's state, so the
// hub must be the viewer's first client (it then is its only one).

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/socket_layer.h"
#include "tools/client/session_record.h"
#include "tools/client/viewer_model.h"
#include "tools/hub/hub_options.h"

struct HubPeer {
    int id = 0;
    SocketHandle socket = InvalidSocket;  // the loop's; routing never looks at it
    std::string name;                     // ADDRESS:PORT as the hub sees it
    std::string unsent;                   // a client's bytes short of a whole message
    std::deque<std::string> inbox;        // a client's whole messages, not yet admitted
    std::string out;                      // bytes waiting to be written to it
    std::string lineIn;                   // a watcher's bytes short of a whole line
    bool refusedBefore = false;           // the console has said why it is refused
    int repliesDue = 0;                   // its queries forwarded and not yet answered
    // A client's messages taken from its inbox so far, forwarded or refused:
    // the count a picture request names.
    long taken = 0;
    // A watcher's: of the bytes waiting for it, at most this many are
    // pictures' answers (out is written from the front).
    std::size_t answerBytes = 0;
    // It ended its sending side: nothing more is read from it.
    bool halfClosed = false;
    // A watcher that stopped reading and was dropped: nothing more goes to
    // it, and the loop closes it.
    bool dropped = false;
};

// A reply the viewer owes, in the order it will come: the client whose
// query it answers (0: the hub's own marker) and the query's place among
// every message forwarded.
struct HubDue {
    int owner = 0;
    long sequence = 0;
};

// How fast the viewer takes messages, as the pacing (hub_pacing.h) learns
// it, and what it has assumed so far.
struct HubPace {
    // One viewer frame: measured from each marker's reply, over the
    // messages the viewer had to handle before it; a guess until then.
    double frameMs = 16;
    // The last marker: its place, when it went, and how many messages were
    // handled then (it is measured once, when its reply comes).
    long markerSequence = 0;
    double markerSentMs = 0;
    long handledAtMarker = 0;
    // From when the viewer's progress is counted by the clock where no
    // reply can tell it, and how much was handled then.
    double sinceMs = 0;
    long sinceHandled = 0;
};

// A watcher's request for a picture once client `client` has had `sent`
// of its messages forwarded (hub_pictures.h walks it through its stages).
enum HubPictureStage {
    PictureAwaitingMessages,  // the client's messages are not all taken yet
    PictureProving,           // the markers that prove them drawn are on their way
    PictureAwaitingKernel,    // no query is answered: the viewer must read all sent
    PictureDrawn,             // the window shows them: a capture may start
    PictureTaking,            // the capture runs
};

struct HubPicture {
    int ticket = 0;  // the hub's own number for it
    int watcher = 0;
    int client = 0;
    int sent = 0;
    HubPictureStage stage = PictureAwaitingMessages;
    // The markers sent so far (two prove the window shows the state) and the
    // place of the last one's last query, whose reply is awaited.
    int markers = 0;
    long awaited = 0;
    // Where the kernel's count cannot be read: when the viewer has surely
    // taken what was sent, by its frame time; and where it can, how long the
    // others are held for it at most.
    double kernelDeadlineMs = 0;
    double holdUntilMs = 0;
};

struct Hub {
    // The loop's sockets, kept here so that the hub's state is one record.
    SocketHandle viewerSocket = InvalidSocket;
    SocketHandle clientListener = InvalidSocket;
    SocketHandle watchListener = InvalidSocket;

    ViewerModel model;
    std::string viewerName;
    std::vector<HubPeer> clients;
    std::vector<HubPeer> watchers;
    std::deque<HubDue> due;
    // Every message written to the viewer, markers included, and those the
    // viewer is known (by a reply) or taken (by the pace) to have handled;
    // when the last confirmation came.
    long forwarded = 0;
    long handled = 0;
    // The place of the last message a reply has shown handled.
    long replied = 0;
    double confirmedAtMs = 0;
    HubPace pace;
    // The client whose message went last, so that the next turn starts
    // after it.
    int lastTurn = 0;
    std::string fromViewer;  // reply bytes short of a whole reply
    std::string toViewer;    // whole messages waiting to be written
    // Lines for the hub's console, in order; the loop prints and clears.
    std::vector<std::string> console;
    std::size_t outputLimit = 65536;
    int nextId = 1;
    bool viewerEnded = false;

    HubQuitRule quitRule = QuitByOwner;
    HubGuestRule guestRule = GuestsDrive;
    // The session's key, SessionKeyDigits hexadecimal digits; "" when the
    // hub has none, and the first client is the owner.
    std::string key;
    int owner = -1;  // the owner's id; -1 while none is connected
    bool firstClientCame = false;

    // The pictures asked for and not yet answered, in the order asked.
    std::vector<HubPicture> pictures;
    int nextTicket = 1;

    // --record: every message forwarded to the viewer, as script lines
    // (tools/client/session_record.h) the loop writes out and clears.
    bool recording = false;
    SessionRecord record;
    std::string recordLines;
};

// A client connected from `name`; returns its id. Watchers hear of it.
int hubClientJoined(Hub* hub, const std::string& name, SocketHandle socket = InvalidSocket);

// What a client sent, in as many pieces as the stream handed over: its
// whole messages go into its inbox.
void hubClientBytes(Hub* hub, int id, const std::string& bytes);

// Takes the next message of the client's inbox at nowMs: forwarded to the
// viewer (true) or refused by the session's rules (false).
bool hubAdmit(Hub* hub, int id, double nowMs = 0);

// The hub's own query, followed as any message and answered to nobody.
void hubSendMarker(Hub* hub, const std::string& marker);

// The client ended its sending side; what it sent before still counts.
void hubClientEnded(Hub* hub, int id);

// A client that ended its sending side has had everything it was owed.
bool hubClientFinished(const Hub& hub, int id);

// The client has gone (or its connection broke).
void hubClientLeft(Hub* hub, int id);

// A watcher connected; it is handed the greeting and the state at once.
int hubWatcherJoined(Hub* hub, const std::string& name, SocketHandle socket = InvalidSocket);

// What a watcher sent: its whole lines are read for a claim or a picture
// request, the rest is ignored.
void hubWatcherBytes(Hub* hub, int id, const std::string& bytes);
void hubWatcherLeft(Hub* hub, int id);

// Reply bytes from the viewer, in any pieces, read at nowMs.
void hubViewerBytes(Hub* hub, const std::string& bytes, double nowMs = 0);

// The viewer closed its side: watchers hear the end.
void hubViewerEnded(Hub* hub);

// Queues a line for a watcher: dropped instead when that takes the lines
// waiting for it past the output limit. An answer (a picture) counts apart.
void hubTellWatcher(Hub* hub, int id, const std::string& line, bool answer);

// Forgets a dropped watcher once the loop has closed it.
void hubForget(Hub* hub, int id);

// The client or watcher with this id, or null.
HubPeer* hubPeer(Hub* hub, int id);
