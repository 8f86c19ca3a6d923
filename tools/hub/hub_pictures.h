#pragma once
// The pictures the hub takes for its watchers (the watch line `picture ID
// SENT`, protocol/watch_lines.h): a client on another machine has no access
// to the viewer's display, but the hub runs beside the viewer. No socket and
// no window here: the loop (hub_loop.h) runs the capture and hands its
// outcome back.
//
// A request goes through these stages (HubPictureStage):
// - It waits until the hub has taken SENT of client ID's messages from its
//   inbox (forwarded, or refused by the session's rules): the count the
//   client wrote before it asked. A client that is not connected, or leaves
//   before then, gets its request failed.
// - Then the proof that the viewer has drawn them, as a client's own
//   (tools/client/drawn_barrier.h): the hub's marker (hub_pacing.h, a state
//   left as it was) once its messages are forwarded, and a second marker
//   once the first one's reply has come; the second one's reply shows the
//   window holds the state. Where no query is answered (twist), the query
//   twice, then the kernel's count of what the viewer has read; meanwhile
//   no client's message goes (a few frames), or the count might never come
//   to nothing.
// - Then the capture, one at a time, in the order the requests were proven;
//   its PNG, or why it failed, is answered to the watcher that asked, with
//   the request's ID and SENT, and to no other.
// Other clients' messages go on meanwhile, so a picture shows the state
// after the client's messages and perhaps after others' that came later.
//
// Issues:
//   - A capture that never ends (a display that no longer answers) holds
//     every later request; the watcher's own wait ends it for the client.
//   - A watcher has at most four requests waiting; a fifth fails at once.
//     The others are held for a twist picture's proof two seconds at most;
//     a viewer that has not read all by then fails the picture.
//   - Where the kernel's count cannot be read (Windows) the twist mode's
//     proof is the frame time the pacing measured, twice over.

#include <string>

#include "tools/hub/hub_routing.h"

// How the loop's look at the viewer's socket went: whether the viewer has
// read every byte the hub sent it.
enum HubViewerReading {
    ViewerReadAll,
    ViewerStillReading,
    ViewerReadingUnknown,
};

// Takes every request as far as it can go now: drops those whose watcher
// has gone, fails those whose client has gone or whose viewer has ended,
// sends the markers due. `reading` is asked only while a request waits for
// the kernel's count.
void hubPicturesStep(Hub* hub, double nowMs, HubViewerReading (*reading)(const Hub& hub));

// A request whose picture may be taken now (no other capture runs): its
// ticket, marked as taking; 0 for none.
int hubPictureToTake(Hub* hub);

// The capture of `ticket` ended: its PNG file, or why there is none.
void hubPictureTaken(Hub* hub, int ticket, bool taken, const std::string& png,
                     const std::string& why);

// A request waits for something only the clock or the kernel tells (the
// kernel's count, a capture): the loop then looks again soon.
bool hubPicturesWaitOnTime(const Hub& hub);
