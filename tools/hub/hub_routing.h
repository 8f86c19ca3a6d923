#pragma once
// What the hub does with the bytes it is handed, with no socket in sight:
// the hub's whole state in one record, and the events of its loop as
// functions on it. The loop (hub_loop.h) moves bytes between the sockets
// and these buffers; the unit tests drive the same functions.
//
// - Each client's stream is cut into whole four-byte messages of its own,
//   so a client's stray bytes shift nobody else's messages, and the viewer
//   only ever sees whole ones. A partial message left when a client closes
//   is dropped.
// - Every message forwarded is followed with the client library's model,
//   which tells whether the viewer answers it; the client is then queued
//   for that reply. Replies come in the order of the queries, so each goes
//   to the client first in the queue. Unanswered queries queue nobody and so
//   hold nobody up. A reply for a client that has left is dropped.
// - After a quit nothing more is forwarded: the viewer never reads it.
// - Every peer's output is bounded: one that lets more than its limit pile
//   up has stopped reading and is dropped (marked; the loop closes it).
// - Watchers get the greeting, the state, the clients and the owner when
//   they join, then one line per event (protocol/watch_lines.h).
// - The session's owner: with a key, the client a watcher's claim names
//   with that key, while no owner is connected; without one, the first
//   client (for as long as it stays). A guest's quit is refused under
//   QuitByOwner, and every guest message under GuestsWatch: not forwarded,
//   told on the watch as refused, said once per client on the console.
//
// Known limitation: the model starts from a fresh viewer's state, so the
// hub must be the viewer's first client (it then is its only one).

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/socket_layer.h"
#include "tools/client/viewer_model.h"
#include "tools/hub/hub_options.h"

struct HubPeer {
    int id = 0;
    SocketHandle socket = InvalidSocket;  // the loop's; routing never looks at it
    std::string name;                     // ADDRESS:PORT as the hub sees it
    std::string unsent;                   // a client's bytes short of a whole message
    std::string out;                      // bytes waiting to be written to it
    std::string lineIn;                   // a watcher's bytes short of a whole line
    bool refusedBefore = false;           // the console has said why it is refused
    // It stopped reading and was dropped: nothing more goes to it or comes
    // from it, and the loop closes it.
    bool dropped = false;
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
    // For each reply due, in order, the client whose query it answers.
    std::deque<int> replyOwners;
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
};

// A client connected from `name`; returns its id. Watchers hear of it.
int hubClientJoined(Hub* hub, const std::string& name, SocketHandle socket = InvalidSocket);

// What a client sent, in as many pieces as the stream handed over.
void hubClientBytes(Hub* hub, int id, const std::string& bytes);

// The client closed its side (or its connection broke).
void hubClientLeft(Hub* hub, int id);

// A watcher connected; it is handed the greeting and the state at once.
int hubWatcherJoined(Hub* hub, const std::string& name, SocketHandle socket = InvalidSocket);

// What a watcher sent: its whole lines are read for a claim, the rest is
// ignored.
void hubWatcherBytes(Hub* hub, int id, const std::string& bytes);
void hubWatcherLeft(Hub* hub, int id);

// Reply bytes from the viewer, in any pieces.
void hubViewerBytes(Hub* hub, const std::string& bytes);

// The viewer closed its side: watchers hear the end.
void hubViewerEnded(Hub* hub);

// Forgets a dropped peer once the loop has closed it.
void hubForget(Hub* hub, int id);

// The client or watcher with this id, or null.
HubPeer* hubPeer(Hub* hub, int id);
