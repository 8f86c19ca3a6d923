#pragma once
// Following a shared session from its hub's watch (protocol/watch_lines.h),
// the one follower of the panel and the remote. No socket here: the caller
// reads the watch and hands over its bytes, and tells what its own link
// sent. Everything else comes from what the hub tells: the state after all
// that was forwarded, the clients, which of them is this one's link, who owns
// the session, and which of this link's messages were forwarded or refused.
//
// The state a client acts on is the forwarded state, then this link's own
// bytes that the watch has not yet shown forwarded or refused, so a client
// sees its own message at once and never jumps back.
//
// Issues:
//   - Another client's message may reach the viewer between this link's
//     check of the state and its message; the watch then shows both, in the
//     viewer's order, but a reply the client took for due may not come.

#include <map>
#include <string>

#include "protocol/watch_lines.h"
#include "tools/client/viewer_model.h"

struct SessionFollower {
    // The greeting: the watch's version and the viewer the hub holds.
    bool greeted = false;
    int version = 0;
    std::string viewerName;
    // The state and the clients have been told whole ("ready").
    bool ready = false;
    // The viewer has ended ("end").
    bool ended = false;
    // This client's link as the hub names it ("127.0.0.1:40312"), "" while
    // unknown, and its number once the hub has told it.
    std::string localName;
    int me = -1;
    // The session's owner as last told, -1 for none.
    int owner = -1;
    // The clients connected now: number -> name.
    std::map<int, std::string> clients;
    // The state after everything the hub has forwarded, from whichever client.
    ViewerModel forwarded;
    // This link's bytes sent, not yet told forwarded or refused.
    std::string unechoed;
    // Watch bytes not yet taken as lines.
    std::string partial;
};

// A fresh follower for a watch just opened; `localName` may be "" until the
// link is connected (followerSetLink).
void followerStart(SessionFollower* follower, const std::string& localName);

// This client's link is connected from `localName`: if the hub has told of
// it already, its number is known at once.
void followerSetLink(SessionFollower* follower, const std::string& localName);

// Bytes read from the watch, kept until they make whole lines.
void followerTake(SessionFollower* follower, const std::string& bytes);

// The next whole line taken (without its line feed), for followerLine;
// false while none is whole.
bool followerNextLine(SessionFollower* follower, std::string* line);

// Takes one line of the watch into the follower and returns it parsed, so
// that the caller can show it (a WatchBroken line changes nothing).
WatchLine followerLine(SessionFollower* follower, const std::string& text);

// This client's link has written these bytes (any count: the hub cuts the
// stream into whole messages).
void followerSent(SessionFollower* follower, const std::string& bytes);

// The state this client acts on: the forwarded state, then its own whole
// messages not yet told.
ViewerModel followerModel(const SessionFollower& follower);

// The state and this link's number are both known.
bool followerJoined(const SessionFollower& follower);

// This link is the session's owner.
bool followerOwns(const SessionFollower& follower);
