#pragma once
// A stand-in for the viewer on the far side of the panel's outbox, for the
// panel's unit tests: it answers each query with the next scripted reply,
// or, with none left, with the code the panel itself shows for what the
// query reports.

#include <deque>
#include <string>

#include "tools/panel/panel_state.h"

struct Wire {
    PanelState state;
    double now = 0;
    std::string sent;
    std::deque<std::string> replies;
};

// Sends everything the pace allows at the present time, answering every
// reply that is due at once.
void pump(Wire* wire);

// Lets `ms` pass, sending what falls due on the way.
void advance(Wire* wire, double ms);

// A panel that has connected and been answered, its frame measured as 16 ms.
void readyWire(Wire* wire);

// What `act` sends within the next 200 ms.
std::string sentAfter(Wire* wire, void (*act)(PanelState*));
