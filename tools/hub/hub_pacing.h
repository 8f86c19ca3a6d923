#pragma once
// When each client's next message goes to the viewer: in turn, a few at a
// time, so that no client can hold up the others, however much it sends.
//
// - The viewer takes one message per frame. The hub keeps at most
//   ViewerWindow messages unhandled in it; so a quiet client's query waits
//   for the window and for one message of each client ahead of it in the
//   turn, a few frames, whatever another one floods.
// - The clients with messages waiting take turns, one message each.
// - A reply tells that the viewer has handled everything up to its query.
//   When the window is full and no reply is due to tell it, the hub asks
//   the viewer a marker of its own, a query that leaves the state as it was
//   (two taper or bend queries in a row; the selection in surface and ffd
//   asked again), whose reply goes to nobody.
// - A client's inbox holds InboxMessages; while it is full, or while more
//   than the output limit of replies waits for the client, the hub reads
//   nothing more from it, so TCP pushes back on it: nothing is dropped and
//   nothing piles up in the hub.
// - While a picture's proof waits for the kernel's count (hub_pictures.h),
//   no client's message goes.
//
// Issues:
//   - Where the viewer answers no query (the twist mode, a mode outside
//     0 ... 4, a selection outside the net) no marker can tell when it has
//     caught up: there the hub lets one more message go per frame, at the
//     frame time it last measured, so a viewer slowed since then holds a
//     few more.
//   - The markers take frames of their own: under a flood a client gets
//     about two thirds of the viewer's frames (taper, bend), four fifths
//     (surface, ffd).
//   - A viewer that stops answering (stopped in a debugger, or a program in
//     its place that reads but never replies) stops the forwarding too: the
//     clients' messages wait, held back by TCP, and nothing is lost.

#include <cstddef>
#include <string>

#include "tools/hub/hub_routing.h"

constexpr long ViewerWindow = 4;
constexpr std::size_t InboxMessages = 16;

// The bytes the hub takes from this client now (0: it is not read).
std::size_t hubClientRoom(const Hub& hub, const HubPeer& client);

// The marker for the viewer's state: "" where none is answered.
std::string hubMarker(const ViewerModel& model);

// Sends what the window allows, each client in turn, and the marker when
// one is needed.
void hubForward(Hub* hub, double nowMs);

// The moment the pace lets the next message go when nothing else will tell
// (a reply, a client's bytes); negative when nothing waits for the clock.
double hubNextWakeMs(const Hub& hub);
