#pragma once
// Joining a session that a hub holds. The viewer's state then is whatever
// the hub's clients have made it, so a script must be checked against that,
// not against a fresh viewer's: the hub's watch tells it, and the client
// library's follower (tools/client/session_follow.h) reads it. The watch is
// opened before the client connects and read on until the hub tells the
// client's own join, so what others sent in between is followed too.
//
// Known limitation: what other clients change after the join is not
// followed, so a script that relies on a mode someone else then leaves
// fails on a reply that does not come (with the reply timeout's message),
// never on a misrouted one.

#include <string>

#include "tools/client/session_follow.h"
#include "tools/client/viewer_link.h"
#include "tools/client/viewer_model.h"

enum JoinOutcome {
    JoinNoHub,   // nothing at the watch port speaks as a hub: a viewer of our own
    JoinedHub,   // the session's state is known
    JoinFailed,  // a hub, but its viewer has ended or it told nonsense; *why
};

struct HubJoin {
    ViewerLink watch;
    SessionFollower follower;
};

// Connects to host:watchPort once (no retry) and reads the greeting and
// the state up to "ready", for at most timeoutMs. On JoinedHub the watch
// stays open for followUntilJoined.
JoinOutcome openSessionWatch(const std::string& host, int watchPort, int timeoutMs, HubJoin* join,
                             std::string* why);

// Once connected as a client from localName ("127.0.0.1:40312", as the hub
// names it): follows what the watch tells others sent until it tells this
// client's join, then closes the watch. False, with the reason, when the
// watch ends or stays silent for timeoutMs.
bool followUntilJoined(HubJoin* join, const std::string& localName, int timeoutMs,
                       std::string* why);

// What the script is checked against: "the session the hub holds (mode
// surface, solid on, torus, controls on)".
std::string sessionSummary(const ViewerModel& model);
