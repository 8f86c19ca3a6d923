#include "tools/client/message_encode.h"

namespace {

std::string withCode(char kind, int code)
{
    std::string message(4, '0');
    message[0] = kind;
    message[1] = static_cast<char>('0' + code / 100 % 10);
    message[2] = static_cast<char>('0' + code / 10 % 10);
    message[3] = static_cast<char>('0' + code % 10);
    return message;
}

char kindOfCoded(ScriptCommandKind kind)
{
    switch (kind) {
    case CommandElevation:
        return '3';
    case CommandAzimuth:
        return '4';
    default:
        return '6';
    }
}

}  // namespace

std::string encodeMessage(const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandMode:
        return std::string{'0', static_cast<char>('0' + command.number), '0', '0'};
    case CommandSolid:
        return "1000";
    case CommandObject:
        return "2000";
    case CommandControls:
        return "5000";
    case CommandElevation:
    case CommandAzimuth:
    case CommandValue:
        return withCode(kindOfCoded(command.kind), command.number);
    case CommandQuery:
        return "S000";
    case CommandSelect:
        return withCode('S', command.number * 10 + command.coord);
    case CommandRaw:
        return command.bytes;
    case CommandQuit:
        return "Q000";
    default:
        return "";
    }
}

std::vector<int> sweepCodes(const ScriptCommand& sweep)
{
    std::vector<int> codes;
    int direction = sweep.to >= sweep.from ? 1 : -1;
    for (int code = sweep.from; (code - sweep.to) * direction < 0; code += direction * sweep.step)
        codes.push_back(code);
    codes.push_back(sweep.to);
    return codes;
}

std::string encodeSweepStep(const ScriptCommand& sweep, int code)
{
    return withCode(kindOfCoded(sweep.sweepTarget), code);
}
