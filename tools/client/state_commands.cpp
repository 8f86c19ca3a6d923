/*
 * Builds command lists by simulation: every command added is at once followed in a model, and the
 * next one is chosen by comparing that model with the target. commandsToSet starts from a mode
 * command and writes all toggles, while commandsToReach starts from a known state and writes the
 * differences. Both then share the same path through toggles, camera, parameters and net.
 */
#include "tools/client/state_commands.h"

#include "protocol/protocol.h"

namespace {

// `at` is the state after all of `commands`; only add may extend the list, or the two drift apart.
struct Steps {
    ViewerModel at;
    std::vector<ScriptCommand> commands;
};

void add(Steps* steps, const ScriptCommand& command)
{
    followCommand(&steps->at, command);
    steps->commands.push_back(command);
}

ScriptCommand toggleTo(ScriptCommandKind kind, int state)
{
    ScriptCommand command = commandOf(kind);
    command.setTo = state;
    return command;
}

// Taper and bend edit one parameter at a time; a query switches which.
void editParameter(Steps* steps, int parameter)
{
    if (steps->at.centreSelected != parameter)
        add(steps, commandOf(CommandQuery));
}

// From amount 100, centre 0 and the amount selected, a target of 200, 300 and the amount selected
// gives value 200, query, value 300, query. The last query puts the selection back.
void reachParameters(Steps* steps, const ViewerModel& target)
{
    const int mode = target.mode;
    if (mode == ModeTwist) {
        if (steps->at.amount != target.amount)
            add(steps, commandOf(CommandValue, target.amount));
        return;
    }
    if (!isTaperOrBend(mode))
        return;
    if (steps->at.amount != target.amount) {
        editParameter(steps, 0);
        add(steps, commandOf(CommandValue, target.amount));
    }
    if (steps->at.centre != target.centre) {
        editParameter(steps, 1);
        add(steps, commandOf(CommandValue, target.centre));
    }
    editParameter(steps, target.centreSelected);
}

void reachNet(Steps* steps, const ViewerModel& target)
{
    const int mode = target.mode;
    if (netPointCount(mode) == 0)
        return;
    for (int point = 0; point < netPointCount(mode); ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord) {
            const int code = *netCodeOf(target, mode, point, coord);
            if (*netCodeOf(steps->at, mode, point, coord) == code)
                continue;
            // A value goes to the selected coordinate, so the select must come first.
            add(steps, commandOf(CommandSelect, point, coord));
            add(steps, commandOf(CommandValue, code));
        }
    }
    // The edits above leave the last changed coordinate selected, so the target's selection can
    // only be restored after them.
    if (steps->at.selPoint != target.selPoint || steps->at.selCoord != target.selCoord) {
        if (target.selPoint >= 0 && target.selPoint < netPointCount(mode))
            add(steps, commandOf(CommandSelect, target.selPoint, target.selCoord));
    }
}

void reachWithinMode(Steps* steps, const ViewerModel& target, bool everyToggle)
{
    const ScriptCommandKind toggles[] = {CommandSolid, CommandObject, CommandControls};
    const int states[] = {target.solid, target.torus, target.controls};
    const int present[] = {steps->at.solid, steps->at.torus, steps->at.controls};
    for (int at = 0; at < 3; ++at) {
        // With togglesKnown false the values in `present` prove nothing, so the toggle is written
        // even if they match.
        if (everyToggle || !steps->at.togglesKnown || present[at] != states[at])
            add(steps, toggleTo(toggles[at], states[at]));
    }
    if (steps->at.elevation != target.elevation)
        add(steps, commandOf(CommandElevation, target.elevation));
    if (steps->at.azimuth != target.azimuth)
        add(steps, commandOf(CommandAzimuth, target.azimuth));
    reachParameters(steps, target);
    reachNet(steps, target);
}

}  // namespace

std::vector<ScriptCommand> commandsToSet(const ViewerModel& target)
{
    Steps steps;
    add(&steps, commandOf(CommandMode, target.mode));
    // Every toggle is written because the default model in `steps` need not match how the viewer's
    // toggles stand.
    reachWithinMode(&steps, target, true);
    return steps.commands;
}

std::vector<ScriptCommand> commandsToReach(const ViewerModel& from, const ViewerModel& target)
{
    // Another mode can only be reached by a mode command, which resets the rest, so the
    // differences would be of no use.
    if (!from.known || from.ended || from.mode != target.mode)
        return commandsToSet(target);
    Steps steps;
    steps.at = from;
    reachWithinMode(&steps, target, false);
    return steps.commands;
}
