#pragma once
// The viewer's state as the hub's watch tells it (protocol/watch_lines.h):
// the state, surface and lattice lines of a model, and a model read back
// from them. The hub writes them for each watcher that joins; a follower
// (session_follow.h) reads them.

#include <string>

#include "protocol/watch_lines.h"
#include "tools/client/viewer_model.h"

// The state, surface and lattice lines, with their line feeds.
std::string watchStateLines(const ViewerModel& model);

// Takes a state, surface or lattice line into the model; false for a line of
// any other kind. A model that has taken a state line is known, toggles
// included.
bool takeWatchState(const WatchLine& line, ViewerModel* model);
