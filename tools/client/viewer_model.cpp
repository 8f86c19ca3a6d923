#include "tools/client/viewer_model.h"

#include "scene/scene_state.h"

namespace {

bool refuse(std::string* why, const std::string& text)
{
    *why = text;
    return false;
}

}  // namespace

bool checkCommand(const ViewerModel& model, const ScriptCommand& command, std::string* why)
{
    if (model.ended)
        return refuse(why, "nothing can follow quit: the viewer has ended");
    switch (command.kind) {
    case CommandMode:
        if (command.number > ModeFfd)
            return refuse(
                why, "mode " + std::to_string(command.number) +
                         " is outside 0 ... 4: the viewer would draw nothing and answer nothing "
                         "(send it with raw if that is meant)");
        return true;
    case CommandQuery:
        if (!model.known)
            return true;
        if (model.mode == ModeTwist)
            return refuse(why, "the twist mode never answers a query");
        if (model.mode == ModeSurface || model.mode == ModeFfd)
            return refuse(why, "in the " + modeName(model.mode) +
                                   " mode a query selects a point: use select P x|y|z");
        return true;
    case CommandSelect:
        if (!model.known) {
            if (command.number >= LatticePointCount)
                return refuse(
                    why,
                    "point " + std::to_string(command.number) +
                        " is outside every net (the patch has 0 ... 15, the lattice 0 ... 63)");
            return true;
        }
        if (model.mode == ModeSurface) {
            if (command.number >= SurfacePointCount)
                return refuse(
                    why, "point " + std::to_string(command.number) +
                             " is outside the surface net (0 ... 15): the viewer would not answer");
            return true;
        }
        if (model.mode == ModeFfd) {
            if (command.number >= LatticePointCount)
                return refuse(
                    why, "point " + std::to_string(command.number) +
                             " is outside the lattice (0 ... 63): the viewer would not answer");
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

void followCommand(ViewerModel* model, const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandMode:
        model->known = true;
        model->mode = command.number;
        model->centreSelected = 0;
        break;
    case CommandQuery:
        if (model->known && (model->mode == ModeTaper || model->mode == ModeBend))
            model->centreSelected = 1 - model->centreSelected;
        break;
    case CommandRaw:
        model->known = false;
        break;
    case CommandQuit:
        model->ended = true;
        break;
    default:
        break;
    }
}
