#pragma once
// How a client knows, from outside, that the viewer has drawn every message
// it sent: the viewer's protocol and console stay as they are, so the proof
// is made of what they already give.
//
// Each pass of the viewer's loop draws a frame, then takes at most one
// message, and a query is answered in the pass that takes it. A query whose
// reply has come therefore shows that every message before it is handled;
// a second query, sent once that reply is in, is taken in a later pass
// still, whose event handling has sent the frame of that state to the
// window system (a viewer that sleeps when idle draws after each message it
// takes, and flushes before it sleeps). So: the same query twice, each once
// the reply before it has come, then the window shows the state.
//
// The query must leave the state as it found it: in taper and bend a query
// flips which parameter a value moves, so twice flips it back; in surface
// and ffd a query selects, so the selection already made selects nothing
// new. The twist mode (and a mode outside 0 ... 4) answers no query at all:
// there a query changes nothing and costs one pass, and the kernel's count
// of the bytes the viewer has read stands in for the reply, on a machine
// where it can be read (platform/peer_reading.h).
//
// Issues: with the state unknown (after raw bytes) or a selection outside
// the net, no query is known to leave the state alone, and only the
// kernel's count, without the extra passes, is left.

#include <string>

#include "tools/client/viewer_model.h"

enum DrawnProof {
    ProofByReplies,      // the query twice, each reply awaited
    ProofByKernelCount,  // the query twice without replies, then all read
    ProofByKernelAlone,  // nothing sent: all read, nothing more
};

struct DrawnBarrier {
    DrawnProof proof = ProofByKernelAlone;
    // The query to send twice; empty for ProofByKernelAlone.
    std::string query;
};

// The proof that fits the followed state.
DrawnBarrier drawnBarrier(const ViewerModel& model);
