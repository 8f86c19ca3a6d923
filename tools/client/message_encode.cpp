/*
 * Turns a parsed command into its wire message by choosing the protocol function for its kind; a
 * sweep is first spread into codes, which encodeSweepStep then encodes singly.
 */
#include "tools/client/message_encode.h"

#include "protocol/protocol.h"

namespace {

int kindOfCoded(ScriptCommandKind kind)
{
    switch (kind) {
    case CommandElevation:
        return SetElevationKind;
    case CommandAzimuth:
        return SetAzimuthKind;
    default:
        return SetValueKind;
    }
}

}  // namespace

std::string encodeMessage(const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandMode:
        return protocolModeMessage(command.number);
    // setTo plays no part: solid, solid on and solid off give the same message.
    case CommandSolid:
        return protocolCodedMessage(ToggleSolidKind, 0);
    case CommandObject:
        return protocolCodedMessage(ToggleObjectKind, 0);
    case CommandControls:
        return protocolCodedMessage(ToggleControlsKind, 0);
    case CommandElevation:
    case CommandAzimuth:
    case CommandValue:
        return protocolCodedMessage(kindOfCoded(command.kind), command.number);
    case CommandQuery:
        return protocolQueryMessage();
    case CommandSelect:
        return protocolSelectMessage(command.number, command.coord);
    case CommandRaw:
        return command.bytes;
    case CommandQuit:
        return protocolQuitMessage();
    default:
        return "";
    }
}

std::vector<int> sweepCodes(const ScriptCommand& sweep)
{
    std::vector<int> codes;
    int direction = sweep.to >= sweep.from ? 1 : -1;
    // Multiplying by direction lets one test serve both ways. TO is left to the push after the
    // loop, so it comes exactly once: 0 to 10 by 4 gives 0, 4, 8, 10. The step must be at least 1.
    for (int code = sweep.from; (code - sweep.to) * direction < 0; code += direction * sweep.step)
        codes.push_back(code);
    codes.push_back(sweep.to);
    return codes;
}

std::string encodeSweepStep(const ScriptCommand& sweep, int code)
{
    return protocolCodedMessage(kindOfCoded(sweep.sweepTarget), code);
}
