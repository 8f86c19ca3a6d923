/*
 * Turns the codes held in the viewer model into what the panel shows. Point lookups all go through
 * the const netCode, and values and names through quantityOf to the protocol's tables. Nothing
 * here keeps state or sends a message.
 */
#include "tools/panel/panel_model.h"

#include "protocol/protocol.h"

namespace {

constexpr double DegreesPerRadian = 180.0 / 3.141592653589793;

}  // namespace

bool isNetMode(int mode)
{
    return mode == ModeSurface || mode == ModeFfd;
}

int netPoints(int mode)
{
    // Every mode but surface gets the lattice count, so ask isNetMode first.
    return mode == ModeSurface ? SurfacePointCount : LatticePointCount;
}

const int* netCode(const ViewerModel& model, int mode, int point, int coord)
{
    return netCodeOf(model, mode, point, coord);
}

int* netCode(ViewerModel* model, int mode, int point, int coord)
{
    // The const reference picks the overload above; passing the pointer on would recurse forever.
    return const_cast<int*>(netCode(*static_cast<const ViewerModel*>(model), mode, point, coord));
}

int* selectedCode(ViewerModel* model)
{
    // A null lookup is passed on, unlike in displacementCode, so check before writing.
    return netCode(model, model->mode, model->selPoint, model->selCoord);
}

int editedParameter(const PanelState& state)
{
    return isTaperOrBend(state.model.mode) ? state.model.centreSelected : 0;
}

int parameterCode(const PanelState& state, int parameter)
{
    return parameter ? state.model.centre : state.model.amount;
}

int displacementCode(const PanelState& state)
{
    const ViewerModel& model = state.model;
    const int* code = netCode(model, model.mode, model.selPoint, model.selCoord);
    return code ? *code : NetRestCode;
}

bool pointMoved(const ViewerModel& model, int mode, int point)
{
    for (int coord = 0; coord < CoordinateCount; ++coord) {
        const int* code = netCode(model, mode, point, coord);
        // A missing code counts as unmoved.
        if (code && *code != NetRestCode)
            return true;
    }
    return false;
}

int quantityOf(int mode, int parameter)
{
    return protocolEditedParameter(mode, parameter);
}

double parameterValue(int mode, int parameter, int code)
{
    const int quantity = quantityOf(mode, parameter);
    const double value = protocolValueOfCode(quantity, code);
    // Only the twist angle is converted: a value of pi/2 shows as 90.
    return quantity == TwistAngleParameter ? value * DegreesPerRadian : value;
}

const char* parameterName(int mode, int parameter)
{
    const int quantity = quantityOf(mode, parameter);
    return quantity == NoParameter ? "taper amount" : protocolParameterName(quantity);
}

double displacementValue(int code)
{
    return protocolValueOfCode(SurfaceDisplacementParameter, code);
}

int reconcileCode(int remembered, int reply)
{
    // With 57 remembered, replies 57 and 56 keep 57; 55 or 58 replaces it.
    return reply == remembered || reply == remembered - 1 ? remembered : reply;
}
