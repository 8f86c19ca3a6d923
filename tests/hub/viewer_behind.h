#pragma once
// The viewer's own control code behind a hub under test: what the hub
// writes for the viewer is handled by the viewer's code, and its replies go
// back into the hub, so each client's replies are judged against what the
// viewer really answers.

#include <cstddef>
#include <string>

#include "tools/hub/hub_routing.h"

// A fresh viewer's state, its replies kept for the hub, while it lives.
struct ViewerBehind {
    ViewerBehind();
    ~ViewerBehind();
};

// The viewer's code takes every whole message the hub has written for it
// (a quit is only noted: the stand-in of the shutdown would end the test),
// and its replies come back to the hub, read at nowMs, `pieces` bytes at a
// time. Returns how many messages it took.
std::size_t viewerTakesAll(Hub* hub, std::size_t pieces, double nowMs);

// The hub sends what its pace allows and the viewer takes it, until the hub
// has nothing more to send; the clock moves 100 ms a round.
void runViewer(Hub* hub, std::size_t pieces = 3);
