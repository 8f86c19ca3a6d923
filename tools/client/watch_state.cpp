/*
 * Turns a model into watch lines and takes such lines back into a model. Both directions go
 * through one table of member pointers, so the order of the numbers is written down once. The two
 * nets travel in lines of their own, and taking one of them leaves the certainty flags alone.
 */
#include "tools/client/watch_state.h"

#include <vector>

namespace {

// The position in this table is the position in the state line. Reordering it breaks exchange with
// a program built with the old order.
int ViewerModel::*const stateFields[WatchStateFieldCount] = {
    &ViewerModel::mode,     &ViewerModel::solid,     &ViewerModel::torus,
    &ViewerModel::controls, &ViewerModel::elevation, &ViewerModel::azimuth,
    &ViewerModel::amount,   &ViewerModel::centre,    &ViewerModel::centreSelected,
    &ViewerModel::selPoint, &ViewerModel::selCoord,
};

template <size_t Count> std::vector<int> listed(const std::array<int, Count>& codes)
{
    return std::vector<int>(codes.begin(), codes.end());
}

template <size_t Count> void copyInto(const std::vector<int>& values, std::array<int, Count>* codes)
{
    // Stops at the shorter of the two, so a short list leaves the remaining codes unchanged.
    for (size_t at = 0; at < Count && at < values.size(); ++at) {
        (*codes)[at] = values[at];
    }
}

}  // namespace

std::string watchStateLines(const ViewerModel& model)
{
    std::vector<int> values;
    for (int ViewerModel::*field : stateFields) {
        values.push_back(model.*field);
    }
    return watchStateLine(values) + watchSurfaceLine(listed(model.surface)) +
           watchLatticeLine(listed(model.lattice));
}

bool takeWatchState(const WatchLine& line, ViewerModel* model)
{
    switch (line.kind) {
    case WatchState:
        // Relies on a state line carrying at least WatchStateFieldCount values.
        for (int at = 0; at < WatchStateFieldCount; ++at) {
            model->*stateFields[at] = line.values[static_cast<size_t>(at)];
        }
        model->known = true;
        model->togglesKnown = true;
        model->ended = false;
        return true;
    case WatchSurface:
        copyInto(line.values, &model->surface);
        return true;
    case WatchLattice:
        copyInto(line.values, &model->lattice);
        return true;
    default:
        return false;
    }
}
