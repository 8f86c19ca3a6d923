#pragma once
// A session written down as it goes, as a plasticarium-remote script: the
// state it began from as absolute commands, then one line for each message
// the viewer took, from whichever client, with `wait` lines for the pauses
// between them, so that `plasticarium-remote -f FILE` into a fresh viewer
// goes the same way and ends on the session's last picture. The hub's
// --record and the panel's Save session both write one.
//
// - Each message becomes the command that does the same from the state it
//   met (mode NAME, solid on, value V, select P c, query ...); one that
//   changes nothing is left out, as the viewer ignores it.
// - Bytes no command stands for (a mode outside 0 ... 4, digits that are no
//   decimal digits, a query outside the net) become a raw line. A replay
//   then no longer knows the state, so the toggles are written as bare
//   flips until a mode makes it known again, as the remote requires.
// - A quit is written as a comment: the replay ends on the last picture,
//   with the viewer still open.
// - A pause longer than RecordShortestWaitMs becomes a wait, cut to
//   RecordLongestWaitMs: a minute spent thinking is no part of what a
//   replay should show. The time before the first message is none of
//   the session's and gives no wait.
//
// Issues:
//   - The taper and bend centre at rest (0) is written as code 499, the
//     code a query reads for it; no code sets exactly 0.

#include <string>

#include "tools/client/viewer_model.h"

constexpr double RecordShortestWaitMs = 20;
constexpr double RecordLongestWaitMs = 2000;

struct SessionRecord {
    // The viewer's state after every message written down, and the state a
    // replay follows by the script's own rules (unknown after a raw line).
    ViewerModel viewer;
    ViewerModel replay;
    // When the last message was written down, and how many lines for
    // messages were.
    double lastMs = 0;
    long written = 0;
};

// The first lines: what the record is, and the commands that set a fresh
// viewer to `state` (the state when the recording begins).
std::string recordBegin(SessionRecord* record, const ViewerModel& state, double nowMs,
                        const std::string& what);

// The lines for one message the viewer took at nowMs: a wait for the pause
// before it, then its command ("" when it changes nothing).
std::string recordMessage(SessionRecord* record, const std::string& message, double nowMs);
