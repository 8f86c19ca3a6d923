#pragma once
// What the client knows of the viewer's state: only what its own messages
// set, since it is the viewer's one client and so its only writer. From that
// follows whether a command makes sense where it stands and whether the
// viewer will answer it.

#include <string>

#include "tools/client/script_command.h"

struct ViewerModel {
    // False once raw bytes went out: they may have changed anything. A mode
    // command brings certainty back, since it resets all that is followed.
    bool known = true;
    int mode = 0;            // the viewer starts in the taper mode
    int centreSelected = 0;  // 1 after an odd number of queries in taper or bend
    bool ended = false;      // quit was sent
};

enum ReplyExpectation {
    ReplyNone,     // the viewer never answers this
    ReplyOne,      // exactly one reply is due; its absence is a failure
    ReplyMaybe,    // one reply may come (state unknown); print it if it does
    ReplyCollect,  // raw: print whatever arrives within the reply timeout
};

// Whether the command may stand here; if not, the reason in *why.
bool checkCommand(const ViewerModel& model, const ScriptCommand& command, std::string* why);

// What the viewer sends back for an accepted command.
ReplyExpectation expectedReply(const ViewerModel& model, const ScriptCommand& command);

// The model after the command has been sent.
void followCommand(ViewerModel* model, const ScriptCommand& command);
