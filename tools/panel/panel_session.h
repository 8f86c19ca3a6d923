#pragma once
// Following a session through the hub (plasticarium-hub): its watch port
// tells every message of every client as a line of text, which the client
// library's follower (tools/client/session_follow.h) takes in, so the
// panel's mode, toggles, sliders, net and log move when a script or a
// notebook drives the viewer through the same hub. No socket here: the
// socket side (panel_connection) hands over each line.
//
// The state shown is the follower's (the hub's forwarded state, then this
// panel's own messages that the watch has not yet shown forwarded or
// refused), then what waits in the outbox, so a control answers at once and
// never jumps back.
//
// Known limitations: a picture asked while the panel keeps queueing
// messages (a slider held) waits until they have all gone, and shows the
// state after the last of them. Another client's message may reach the viewer between
// one of this panel's messages and the query that confirms it; the reply
// then belongs to the state the panel expected, not the one the viewer
// had, until the next mode change or watch line sets it right.

#include <string>

#include "tools/panel/panel_state.h"

// Where the panel looks for a hub's watch when it connects to `port`
// (protocol/session_ports.h); 0 for nowhere.
int watchPortFor(int port);

// The client link to the hub is up and the watch answered; `localName` is
// the link's own end as the hub names it ("127.0.0.1:40312").
void sessionWatchOpened(PanelState* state, const std::string& localName, double nowMs);

// Bytes read from the watch: whole lines are taken, the rest waits.
void sessionBytes(PanelState* state, const std::string& bytes, double nowMs);

// One line of the watch, without its line feed.
void sessionLine(PanelState* state, const std::string& line, double nowMs);

// One of this panel's messages has gone to the hub.
void sessionSent(PanelState* state, const std::string& message);

// The watch broke off while the link stays: the others' messages can no
// longer be seen, so the state is no longer trusted (a mode sets it again).
void sessionWatchLost(PanelState* state, double nowMs);

// The state the panel shows, from the forwarded state on.
void sessionRebuildModel(PanelState* state);

// The panel follows a hub's session now.
bool sessionFollowing(const PanelState& state);

// Save picture (F12) while following: the hub, beside the viewer, takes the
// picture once it has had every message this panel queued before the press,
// and sends its PNG on the watch; savePictureFile writes it when it comes.
// Nothing waits here: the log says it is asked, the answer's line
// (sessionLine) brings the file or the reason, and sessionPictureTick gives
// up on one that does not come within HubPictureTimeoutMs.
void sessionAskPicture(PanelState* state, double nowMs);

// The watch lines of the pictures whose messages have all gone (the outbox
// is empty), each asking once the hub has had `sentMessages` of this link's
// messages; "" when none is due. The socket side writes them on the watch.
std::string sessionPictureLines(PanelState* state, long sentMessages);

// Fails the pictures whose answer has not come in time.
void sessionPictureTick(PanelState* state, double nowMs);

// The moment the oldest picture waiting gives up, negative for none.
double sessionPictureWakeMs(const PanelState& state);
