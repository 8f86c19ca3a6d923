#pragma once
// Waiting, on a client's own link, until the viewer has drawn every message
// sent on it so far (tools/client/drawn_barrier.h tells how that is known):
// the step before a picture or a film's frame is read from the window.
//
// The replies to the barrier's queries are the waiter's own and are not
// shown; the queries go into the model, which they leave as it was.
//
// Issues: where the proof is the kernel's count and it cannot be read (on
// Windows, or a viewer on another machine), the wait ends once the queries
// are sent, without proof: *proven says so.

#include <string>

#include "tools/client/viewer_link.h"
#include "tools/client/viewer_model.h"

// False, with the reason, when the link is lost or a due reply does not
// come within timeoutMs.
bool waitUntilDrawn(ViewerLink* link, ViewerModel* model, int timeoutMs, bool* proven,
                    std::string* why);
