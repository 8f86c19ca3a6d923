#pragma once
// The hub's I/O loop: reaches the viewer, listens for clients and watchers,
// and moves bytes between the sockets and the routing (hub_routing.h) until
// the viewer ends. Nothing in the loop ever waits on one peer: every socket
// is non-blocking, and one wait covers them all.
//
// - Once it listens, the hub asks the viewer two taper queries (they leave
//   the state as they found it) and waits for both replies: a viewer that
//   does not answer is held by another client, and the hub says so.
// - The hub takes its ports first, then reaches the viewer, so a hub that
//   cannot start leaves the viewer free.
// - A client is read only as far as its inbox has room (hub_pacing.h), so a
//   flood waits in the kernel, not in the hub; one that ends its sending
//   side is closed once it has had its replies.
// - At the limit of open files the listeners are not watched until a peer
//   leaves, so the loop sleeps rather than spin on a connection it cannot
//   take; the console says so once. Accepted sockets have keep-alive.
// - A watcher's picture (hub_pictures.h) is taken by plasticarium-export
//   run as a child (hub_capture.h), which the loop looks at every few
//   milliseconds while it runs, as it does at the kernel's count while a
//   proof waits for it: no peer waits meanwhile.
// - Once the viewer has ended, the hub stops taking clients, hands out what
//   is still queued (for a second at most: a peer that does not read then
//   gets no more), and closes every connection: each sees end of stream.
// - With --record the new file is begun with the ports (a file there
//   refuses the start) and put in place when the hub ends; what the
//   session adds is written to it each turn.
// - A request to stop (platform/stop_request.h, once the program watches
//   for it) ends the hub as the viewer's end does, but at once and with
//   the viewer left running: the record is whole and the key file gone.
//
// Known limitation: a write to the viewer that the kernel takes only in
// part leaves a message split across two writes. It needs the viewer's
// receive buffer full (hundreds of kilobytes of messages unread), and the
// rest follows as soon as there is room, long before the viewer reaches it.

#include <cstdio>

#include "tools/hub/hub_options.h"

// Exit status: 0 the viewer ended or the hub was asked to stop, 1 it could
// not be reached, did not answer, or a port, the key file or the record
// could not be taken.
int runHub(const HubOptions& options, FILE* out, FILE* err);
