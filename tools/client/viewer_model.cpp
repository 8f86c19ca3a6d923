#include "tools/client/viewer_model.h"

#include <cstdint>

#include "tools/client/message_encode.h"

namespace {

bool refuse(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

bool isTaperOrBend(int mode)
{
    return mode == ModeTaper || mode == ModeBend;
}

int netPointCount(int mode)
{
    if (mode == ModeSurface) {
        return SurfacePointCount;
    }
    if (mode == ModeFfd) {
        return LatticePointCount;
    }
    return 0;
}

// Where coordinate `coord` of point `point` lies among the codes of the
// mode's net, or -1 when the mode has no net or the net no such coordinate.
int netIndex(int mode, int point, int coord)
{
    if (point < 0 || point >= netPointCount(mode) || coord < 0 || coord >= CoordinateCount) {
        return -1;
    }
    return point * CoordinateCount + coord;
}

// What a set-mode message resets: the camera, the overlay, the selection
// and the edited parameter always; then the parameters, the patch's net or
// the lattice by mode, all three for a mode outside 0 ... 4.
void resetForModeChange(ViewerModel* model, int mode)
{
    const bool other = mode < ModeTaper || mode > ModeFfd;
    if (other || mode <= ModeBend) {
        model->amount = 0;
        model->centre = NetRestCode;
    }
    if (other || mode == ModeSurface) {
        model->surface = restNetCodes<SurfaceCodeCount>();
    }
    if (other || mode == ModeFfd) {
        model->lattice = restNetCodes<LatticeCodeCount>();
    }
    model->elevation = 0;
    model->azimuth = 0;
    model->controls = 1;
    model->selPoint = 0;
    model->selCoord = 0;
    model->centreSelected = 0;
}

void setValue(ViewerModel* model, int code)
{
    if (isTaperOrBend(model->mode)) {
        (model->centreSelected ? model->centre : model->amount) = code;
    } else if (model->mode == ModeTwist) {
        model->amount = code;
    } else {
        const int at = netIndex(model->mode, model->selPoint, model->selCoord);
        if (at >= 0) {
            (model->mode == ModeSurface ? model->surface.data() : model->lattice.data())[at] = code;
        }
    }
}

int value(const std::string& message)
{
    return 100 * decodeMessageByte(message[1]) + 10 * decodeMessageByte(message[2]) +
           decodeMessageByte(message[3]);
}

// How the toggle that an absolute command sets stands now; -1 for any
// other command.
int toggleState(const ViewerModel& model, ScriptCommandKind kind)
{
    switch (kind) {
    case CommandSolid:
        return model.solid;
    case CommandObject:
        return model.torus;
    case CommandControls:
        return model.controls;
    default:
        return -1;
    }
}

const char* toggleName(ScriptCommandKind kind)
{
    switch (kind) {
    case CommandSolid:
        return "solid";
    case CommandObject:
        return "object";
    default:
        return "controls";
    }
}

}  // namespace

int decodeMessageByte(char byte)
{
    if (byte == ' ') {
        return 0;
    }
    // Through int8_t, as the viewer does, so bytes 0x80 to 0xFF decode the
    // same everywhere.
    return static_cast<int>(static_cast<std::int8_t>(byte)) - '0';
}

const int* selectedNetCode(const ViewerModel& model)
{
    const int at = netIndex(model.mode, model.selPoint, model.selCoord);
    if (at < 0) {
        return nullptr;
    }
    return (model.mode == ModeSurface ? model.surface.data() : model.lattice.data()) + at;
}

void followMessage(ViewerModel* model, const std::string& message)
{
    if (model->ended || message.size() != 4) {
        return;
    }
    if (message[0] == 'S') {
        if (isTaperOrBend(model->mode)) {
            model->centreSelected = 1 - model->centreSelected;
        } else if (netPointCount(model->mode) > 0) {
            model->selPoint = 10 * decodeMessageByte(message[1]) + decodeMessageByte(message[2]);
            model->selCoord = decodeMessageByte(message[3]);
        }
        return;
    }
    if (message[0] == 'Q') {
        model->ended = true;
        return;
    }
    switch (decodeMessageByte(message[0])) {
    case 0:
        model->mode = decodeMessageByte(message[1]);
        model->known = true;
        resetForModeChange(model, model->mode);
        break;
    case 1:
        model->solid = 1 - model->solid;
        break;
    case 2:
        model->torus = 1 - model->torus;
        break;
    case 3:
        model->elevation = value(message);
        break;
    case 4:
        model->azimuth = value(message);
        break;
    case 5:
        model->controls = 1 - model->controls;
        break;
    case 6:
        setValue(model, value(message));
        break;
    default:
        break;
    }
}

ReplyExpectation messageReply(const ViewerModel& model, const std::string& message)
{
    if (model.ended || message.size() != 4 || message[0] != 'S') {
        return ReplyNone;
    }
    if (!model.known) {
        return ReplyMaybe;
    }
    if (isTaperOrBend(model.mode)) {
        return ReplyOne;
    }
    ViewerModel after = model;
    followMessage(&after, message);
    return selectedNetCode(after) ? ReplyOne : ReplyNone;
}

bool checkCommand(const ViewerModel& model, const ScriptCommand& command, std::string* why)
{
    if (model.ended) {
        return refuse(why, "nothing can follow quit: the viewer has ended");
    }
    switch (command.kind) {
    case CommandMode:
        if (command.number > ModeFfd) {
            return refuse(
                why, "mode " + std::to_string(command.number) +
                         " is outside 0 ... 4: the viewer would draw nothing and answer nothing "
                         "(send it with raw if that is meant)");
        }
        return true;
    case CommandSolid:
    case CommandObject:
    case CommandControls:
        if (command.setTo != ToggleOnly && !model.togglesKnown) {
            return refuse(why, std::string("after raw bytes the client cannot tell how ") +
                                   toggleName(command.kind) + " stands: use the bare toggle " +
                                   toggleName(command.kind));
        }
        return true;
    case CommandQuery:
        if (!model.known) {
            return true;
        }
        if (model.mode == ModeTwist) {
            return refuse(why, "the twist mode never answers a query");
        }
        if (model.mode == ModeSurface || model.mode == ModeFfd) {
            return refuse(why, "in the " + modeName(model.mode) +
                                   " mode a query selects a point: use select P x|y|z");
        }
        if (model.mode < ModeTaper || model.mode > ModeFfd) {
            return refuse(why, "in mode " + std::to_string(model.mode) +
                                   " the viewer answers nothing: set a mode 0 ... 4 first");
        }
        return true;
    case CommandSelect:
        if (!model.known) {
            if (command.number >= LatticePointCount) {
                return refuse(
                    why,
                    "point " + std::to_string(command.number) +
                        " is outside every net (the patch has 0 ... 15, the lattice 0 ... 63)");
            }
            return true;
        }
        if (model.mode == ModeSurface) {
            if (command.number >= SurfacePointCount) {
                return refuse(
                    why, "point " + std::to_string(command.number) +
                             " is outside the surface net (0 ... 15): the viewer would not answer");
            }
            return true;
        }
        if (model.mode == ModeFfd) {
            if (command.number >= LatticePointCount) {
                return refuse(
                    why, "point " + std::to_string(command.number) +
                             " is outside the lattice (0 ... 63): the viewer would not answer");
            }
            return true;
        }
        return refuse(why, "select works in the surface and ffd modes only (now in the " +
                               modeName(model.mode) + " mode)");
    default:
        return true;
    }
}

ReplyExpectation expectedReply(const ViewerModel& model, const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandQuery:
    case CommandSelect:
        return model.known ? ReplyOne : ReplyMaybe;
    case CommandRaw:
        return ReplyCollect;
    default:
        return ReplyNone;
    }
}

std::string messageFor(const ViewerModel& model, const ScriptCommand& command)
{
    if (command.setTo != ToggleOnly && model.togglesKnown &&
        toggleState(model, command.kind) == command.setTo) {
        return "";
    }
    return encodeMessage(command);
}

void followCommand(ViewerModel* model, const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandRaw:
        model->known = false;
        model->togglesKnown = false;
        break;
    case CommandSweep:
        for (int code : sweepCodes(command)) {
            followMessage(model, encodeSweepStep(command, code));
        }
        break;
    case CommandWait:
    case CommandMark:
        break;
    default:
        followMessage(model, messageFor(*model, command));
        break;
    }
}
