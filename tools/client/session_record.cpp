/*
 * Turns the messages a viewer takes into script lines while keeping two models: the state the
 * viewer has, and the state a replay of the lines so far would hold. recordBegin resets both and
 * writes the opening commands; recordMessage, called after it in the order the viewer took the
 * messages, advances the viewer's model and looks for a command with the same effect. A candidate
 * is written only if the replay's model accepts it and its bytes lead to the same state, otherwise
 * the raw bytes are.
 */
#include "tools/client/session_record.h"

#include <algorithm>
#include <cmath>

#include "protocol/protocol.h"
#include "tools/client/state_commands.h"

namespace {

// Leaves out known and togglesKnown, which say what a follower may rely on, not how the viewer
// stands.
bool sameState(const ViewerModel& a, const ViewerModel& b)
{
    return a.mode == b.mode && a.solid == b.solid && a.torus == b.torus &&
           a.controls == b.controls && a.elevation == b.elevation && a.azimuth == b.azimuth &&
           a.amount == b.amount && a.centre == b.centre && a.centreSelected == b.centreSelected &&
           a.selPoint == b.selPoint && a.selCoord == b.selCoord && a.surface == b.surface &&
           a.lattice == b.lattice && a.ended == b.ended;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads bytes 1 to 3, so the message must be whole; recordMessage turns away every other length
// first.
bool digitsAreDecimal(const std::string& message)
{
    return isDigit(message[1]) && isDigit(message[2]) && isDigit(message[3]);
}

int codeOf(const std::string& message)
{
    return protocolCodeOfDigits(message[1] - '0', message[2] - '0', message[3] - '0');
}

ScriptCommand toggle(ScriptCommandKind kind, int state, const ViewerModel& replay)
{
    ScriptCommand command = commandOf(kind);
    // After raw bytes a replay no longer knows the toggles: a bare flip.
    command.setTo = replay.togglesKnown ? state : ToggleOnly;
    return command;
}

// The command that does what the message did to `before` (giving `after`),
// or false when none stands for it.
bool commandFor(const ViewerModel& before, const ViewerModel& after, const std::string& message,
                const ViewerModel& replay, ScriptCommand* command)
{
    const unsigned char first = static_cast<unsigned char>(message[0]);
    if (first == StatusQueryByte) {
        // The digits are not looked at in taper and bend: there the bare query is the candidate,
        // and replayable tests its effect.
        if (isTaperOrBend(before.mode)) {
            *command = commandOf(CommandQuery);
            return true;
        }
        // In the other modes a query can only stand for the selection it made, read from `after`,
        // and only where the mode answers for that point and coordinate.
        if (digitsAreDecimal(message) &&
            protocolQueryAnswered(before.mode, after.selPoint, after.selCoord)) {
            *command = commandOf(CommandSelect, after.selPoint, after.selCoord);
            return true;
        }
        return false;
    }
    // The three toggles carry no number, so odd digits do not matter to them; for all other kinds
    // such digits mean a raw line.
    if (!digitsAreDecimal(message) && protocolDecodeByte(first) != ToggleSolidKind &&
        protocolDecodeByte(first) != ToggleObjectKind &&
        protocolDecodeByte(first) != ToggleControlsKind) {
        return false;
    }
    switch (protocolDecodeByte(first)) {
    case SetModeKind:
        if (after.mode < ModeTaper || after.mode > ModeFfd) {
            return false;
        }
        *command = commandOf(CommandMode, after.mode);
        return true;
    case ToggleSolidKind:
        *command = toggle(CommandSolid, after.solid, replay);
        return true;
    case ToggleObjectKind:
        *command = toggle(CommandObject, after.torus, replay);
        return true;
    case ToggleControlsKind:
        *command = toggle(CommandControls, after.controls, replay);
        return true;
    case SetElevationKind:
        *command = commandOf(CommandElevation, codeOf(message));
        return true;
    case SetAzimuthKind:
        *command = commandOf(CommandAzimuth, codeOf(message));
        return true;
    case SetValueKind:
        *command = commandOf(CommandValue, codeOf(message));
        return true;
    default:
        return false;
    }
}

// Whether a replay that follows `replay` takes the command, and sending it
// there does to `before` what the message did.
bool replayable(const ViewerModel& before, const ViewerModel& after, const ViewerModel& replay,
                const ScriptCommand& command)
{
    std::string why;
    if (!checkCommand(replay, command, &why)) {
        return false;
    }
    // The bytes are built from the replay's state but tried on the viewer's, so a command is
    // refused where the two models differ enough to change its effect.
    const std::string sent = messageFor(replay, command);
    ViewerModel check = before;
    // An empty message sends nothing and leaves `check` at `before`; as recordMessage comes here
    // only for a change, that ends in false.
    if (!sent.empty()) {
        followMessage(&check, sent);
    }
    return sameState(check, after);
}

std::string waitLine(const SessionRecord& record, double nowMs)
{
    // A pause of 5000 ms gives "wait 2000", 20.4 ms gives "wait 20", and 19 ms or a clock that
    // went back gives no line.
    const double pause = std::min(nowMs - record.lastMs, RecordLongestWaitMs);
    if (pause < RecordShortestWaitMs) {
        return "";
    }
    return "wait " + std::to_string(static_cast<long>(std::lround(pause))) + "\n";
}

}  // namespace

std::string recordBegin(SessionRecord* record, const ViewerModel& state, double nowMs,
                        const std::string& what)
{
    *record = SessionRecord();
    record->lastMs = nowMs;
    std::string lines =
        "# " + what + "\n# Play it into a fresh viewer: plasticarium-remote -f FILE\n";
    // The replay's model is built by following the commands, not copied from `state`, so it holds
    // just what a player of the script would know.
    for (const ScriptCommand& command : commandsToSet(state)) {
        followCommand(&record->replay, command);
        lines += commandText(command) + "\n";
    }
    record->viewer = state;
    return lines;
}

std::string recordMessage(SessionRecord* record, const std::string& message, double nowMs)
{
    if (message.size() != static_cast<size_t>(MessageLength) || record->viewer.ended) {
        return "";
    }
    // The copy must be taken before followMessage changes the model, as the command is chosen by
    // comparing the two states.
    const ViewerModel before = record->viewer;
    followMessage(&record->viewer, message);
    std::string line;
    if (static_cast<unsigned char>(message[0]) == QuitByte) {
        line = "# quit: the session ended here";
    } else if (sameState(before, record->viewer)) {
        // lastMs stays as it was, so the pause runs on: lines at 0 and 300 ms with an ignored
        // message at 100 ms give one wait of 300.
        return "";
    } else {
        ScriptCommand command;
        if (commandFor(before, record->viewer, message, record->replay, &command) &&
            replayable(before, record->viewer, record->replay, command)) {
            followCommand(&record->replay, command);
            line = commandText(command);
        } else {
            ScriptCommand raw = commandOf(CommandRaw);
            raw.bytes = message;
            // The raw bytes go through the replay's model too, so that later toggles see
            // togglesKnown as a player would have it.
            followCommand(&record->replay, raw);
            line = commandText(raw);
        }
    }
    // Must come before lastMs is moved on, or each pause would measure 0.
    const std::string wait = record->written > 0 ? waitLine(*record, nowMs) : "";
    record->lastMs = nowMs;
    ++record->written;
    return wait + line + "\n";
}
