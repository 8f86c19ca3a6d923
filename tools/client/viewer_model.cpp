/*
 * Mirrors the viewer's state on the client side by applying the same messages that are sent to it.
 * A script command goes through checkCommand first, then expectedReply and messageFor read the
 * model as it stands before sending, and followCommand moves the model on afterwards. State
 * changes for a command end in followMessage, which works on the raw bytes, except that raw bytes
 * clear the two certainty flags instead. The net lookups share netIndex, so a point outside the
 * mode's net is turned down the same way for reading and for writing.
 */
#include "tools/client/viewer_model.h"

#include "tools/client/message_encode.h"

namespace {

// Returns false so that a caller can write the reason and leave in one return statement.
bool refuse(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

// Where coordinate `coord` of point `point` lies among the codes of the
// mode's net, or -1 when the mode has no net or the net no such coordinate.
int netIndex(int mode, int point, int coord)
{
    // Both upper bounds matter: coordinate 3 of point 0 would otherwise land on coordinate 0 of
    // point 1. A mode without a net has a point count of 0, so it fails here for whatever point is
    // given.
    if (point < 0 || point >= netPointCount(mode) || coord < 0 || coord >= CoordinateCount) {
        return -1;
    }
    // Point 5, coordinate 2 gives 5 * 3 + 2 = 17; the last surface entry is 15 * 3 + 2 = 47.
    return point * CoordinateCount + coord;
}

// The viewer's own reset, kept as codes: a cleared parameter as the code it
// reads back as (the centre 0 reads as the rest code).
void resetForModeChange(ViewerModel* model, int mode)
{
    // What a mode change clears depends on the mode, so the flags of the reset decide which parts
    // keep their old codes. The solid and torus toggles are not touched.
    const ModeReset reset = protocolModeReset(mode);
    if (reset.clearsParameters) {
        model->amount = protocolCodeOfValue(TaperAmountParameter, reset.amount);
        model->centre = protocolCodeOfValue(TaperCentreParameter, reset.centre);
    }
    if (reset.restsSurface) {
        model->surface = restNetCodes<SurfaceCodeCount>();
    }
    if (reset.restsLattice) {
        model->lattice = restNetCodes<LatticeCodeCount>();
    }
    // The camera, overlay and selection are taken over whatever the flags say. The angles come in
    // degrees and are stored as codes, like those a message sets.
    model->elevation = protocolCodeOfValue(ElevationParameter, reset.elevationDeg);
    model->azimuth = protocolCodeOfValue(AzimuthParameter, reset.azimuthDeg);
    model->controls = reset.showControls;
    model->selPoint = reset.selPoint;
    model->selCoord = reset.selCoord;
    model->centreSelected = reset.centreSelected;
}

// Stores a code where the viewer's current edit target lies. The target follows from the mode and
// centreSelected, so both must be up to date before a value message is applied.
void setValue(ViewerModel* model, int code)
{
    switch (protocolEditedParameter(model->mode, model->centreSelected)) {
    // One field serves three modes: the code means an amount, an angle or a rate depending on the
    // mode it was set in.
    case TaperAmountParameter:
    case TwistAngleParameter:
    case BendRateParameter:
        model->amount = code;
        break;
    case TaperCentreParameter:
    case BendCentreParameter:
        model->centre = code;
        break;
    case SurfaceDisplacementParameter:
    case LatticeDisplacementParameter: {
        const int at = netIndex(model->mode, model->selPoint, model->selCoord);
        // A selection outside the net leaves both nets as they are. An index of 0 or more also
        // proves that the mode is surface or ffd, so the choice between the two arrays needs no
        // third case.
        if (at >= 0) {
            (model->mode == ModeSurface ? model->surface.data() : model->lattice.data())[at] = code;
        }
        break;
    }
    default:
        break;
    }
}

// Plain char may be signed, and bytes from 128 up would then compare as negative numbers. The
// pointer lives only as long as the message is neither changed nor destroyed.
const unsigned char* bytesOf(const std::string& message)
{
    return reinterpret_cast<const unsigned char*>(message.data());
}

// Joins the three digits after the kind byte into one code. It reads bytes 1 to 3 without a length
// check, so followMessage tests the length before calling it.
int value(const std::string& message)
{
    const unsigned char* bytes = bytesOf(message);
    return protocolCodeOfDigits(protocolDecodeByte(bytes[1]), protocolDecodeByte(bytes[2]),
                                protocolDecodeByte(bytes[3]));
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

// Takes the mode as an argument, so either net can be read whatever mode the model is in. The
// pointer leads into the model: it shows later changes and must not outlive it.
const int* netCodeOf(const ViewerModel& model, int mode, int point, int coord)
{
    const int at = netIndex(mode, point, coord);
    if (at < 0) {
        return nullptr;
    }
    return (mode == ModeSurface ? model.surface.data() : model.lattice.data()) + at;
}

const int* selectedNetCode(const ViewerModel& model)
{
    const int at = netIndex(model.mode, model.selPoint, model.selCoord);
    if (at < 0) {
        return nullptr;
    }
    return (model.mode == ModeSurface ? model.surface.data() : model.lattice.data()) + at;
}

// Query and quit are recognised by their raw first byte and return early; the other kinds are
// recognised by the decoded byte. Toggles are flipped from the value held, so a message missed or
// applied twice leaves them inverted.
void followMessage(ViewerModel* model, const std::string& message)
{
    if (model->ended || message.size() != MessageLength) {
        return;
    }
    const unsigned char* bytes = bytesOf(message);
    if (bytes[0] == StatusQueryByte) {
        if (isTaperOrBend(model->mode)) {
            model->centreSelected = 1 - model->centreSelected;
        } else if (netPointCount(model->mode) > 0) {
            // The decoded selection is stored even when it lies outside the net. Later value
            // messages then change nothing, as netIndex gives -1, until another query or a mode
            // change replaces it.
            protocolQuerySelection(bytes + 1, &model->selPoint, &model->selCoord);
        }
        return;
    }
    if (bytes[0] == QuitByte) {
        model->ended = true;
        return;
    }
    switch (protocolDecodeByte(bytes[0])) {
    case SetModeKind:
        // The mode must be stored before the reset and is kept even outside 0 ... 4. Such a mode
        // has no net, and checkCommand refuses queries in it.
        model->mode = protocolDecodeByte(bytes[1]);
        model->known = true;
        resetForModeChange(model, model->mode);
        break;
    case ToggleSolidKind:
        model->solid = protocolToggled(model->solid);
        break;
    case ToggleObjectKind:
        model->torus = protocolToggled(model->torus);
        break;
    case SetElevationKind:
        model->elevation = value(message);
        break;
    case SetAzimuthKind:
        model->azimuth = value(message);
        break;
    case ToggleControlsKind:
        model->controls = protocolToggled(model->controls);
        break;
    case SetValueKind:
        setValue(model, value(message));
        break;
    default:
        break;
    }
}

// Takes the point from the message and not from the model, so the result is the same before and
// after followMessage has applied that query. A quit is different: once it is followed, nothing is
// answered.
ReplyExpectation messageReply(const ViewerModel& model, const std::string& message)
{
    if (model.ended || message.size() != MessageLength || bytesOf(message)[0] != StatusQueryByte) {
        return ReplyNone;
    }
    if (!model.known) {
        return ReplyMaybe;
    }
    int point = 0;
    int coord = 0;
    protocolQuerySelection(bytesOf(message) + 1, &point, &coord);
    return protocolQueryAnswered(model.mode, point, coord) ? ReplyOne : ReplyNone;
}

// Leaves the model alone and writes *why only on a refusal. Where the mode is unknown it refuses
// just what no mode could accept: select 20 passes then, is refused in surface with its 16 points
// and passes in ffd with its 64.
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
        // An absolute setting is reached by flipping or not flipping, which takes knowledge of the
        // present position. A bare toggle flips either way, so it stays allowed.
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
        // Taper and bend pass this test. It catches a mode number that followMessage took from a
        // message without a range check.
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

// Counts on checkCommand having accepted the command: a query in twist mode would get ReplyOne
// here, though the viewer never answers it.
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

// With solid at 1, a command that sets solid to 1 yields an empty string; with solid at 0 it
// yields the toggle message, which flips it to 1. Call it before followCommand, since afterwards
// the state already matches.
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
    // The other fields keep their last values but no longer count as certain. A later mode command
    // sets known again through followMessage.
    case CommandRaw:
        model->known = false;
        model->togglesKnown = false;
        break;
    case CommandSweep:
        // Applies the steps in sending order, so the model ends at the last code of the sweep.
        for (int code : sweepCodes(command)) {
            followMessage(model, encodeSweepStep(command, code));
        }
        break;
    case CommandWait:
    case CommandMark:
    case CommandPicture:
    case CommandFilm:
    case CommandShape:
        break;
    default:
        // An empty message fails the length test in followMessage, so an absolute command that is
        // already satisfied does not flip its toggle.
        followMessage(model, messageFor(*model, command));
        break;
    }
}
