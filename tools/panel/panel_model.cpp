#include "tools/panel/panel_model.h"

namespace {

constexpr int RestCode = 499;

void resetNet(int (*net)[CoordinateCount], int points)
{
    for (int point = 0; point < points; ++point)
        for (int coord = 0; coord < CoordinateCount; ++coord)
            net[point][coord] = RestCode;
}

// The reset that a set-mode message causes (the viewer's resetForMode).
void resetForModeChange(ViewerMirror* mirror, int mode)
{
    bool model = mode == ModeTaper || mode == ModeTwist || mode == ModeBend;
    bool other = mode < ModeTaper || mode > ModeFfd;
    if (model || other) {
        mirror->amount = 0;
        mirror->centre = RestCode;
    }
    if (mode == ModeSurface || other)
        resetNet(mirror->surface, SurfacePointCount);
    if (mode == ModeFfd || other)
        resetNet(mirror->lattice, LatticePointCount);
    mirror->elevation = 0;
    mirror->azimuth = 0;
    mirror->controls = 1;
    mirror->selPoint = 0;
    mirror->selCoord = 0;
}

void setValue(ViewerMirror* mirror, const ViewerModel& before, int code)
{
    switch (before.mode) {
    case ModeTaper:
    case ModeBend:
        (before.centreSelected ? mirror->centre : mirror->amount) = code;
        break;
    case ModeTwist:
        mirror->amount = code;
        break;
    default:
        if (int* target = selectedCode(mirror, before.mode))
            *target = code;
        break;
    }
}

}  // namespace

bool isTaperOrBend(int mode)
{
    return mode == ModeTaper || mode == ModeBend;
}

bool isNetMode(int mode)
{
    return mode == ModeSurface || mode == ModeFfd;
}

int netPoints(int mode)
{
    return mode == ModeSurface ? SurfacePointCount : LatticePointCount;
}

int editedParameter(const PanelState& state)
{
    return isTaperOrBend(state.model.mode) ? state.model.centreSelected : 0;
}

int parameterCode(const PanelState& state, int parameter)
{
    return parameter ? state.mirror.centre : state.mirror.amount;
}

int displacementCode(const PanelState& state)
{
    ViewerMirror mirror = state.mirror;
    int* code = selectedCode(&mirror, state.model.mode);
    return code ? *code : RestCode;
}

bool pointMoved(const int (*net)[CoordinateCount], int point)
{
    return net[point][0] != RestCode || net[point][1] != RestCode || net[point][2] != RestCode;
}

void resetMirror(ViewerMirror* mirror)
{
    *mirror = ViewerMirror();
    resetNet(mirror->surface, SurfacePointCount);
    resetNet(mirror->lattice, LatticePointCount);
}

int* selectedCode(ViewerMirror* mirror, int mode)
{
    int point = mirror->selPoint;
    int coord = mirror->selCoord;
    if (coord < 0 || coord >= CoordinateCount || point < 0)
        return nullptr;
    if (mode == ModeSurface && point < SurfacePointCount)
        return &mirror->surface[point][coord];
    if (mode == ModeFfd && point < LatticePointCount)
        return &mirror->lattice[point][coord];
    return nullptr;
}

void followMirror(ViewerMirror* mirror, const ViewerModel& before, const ScriptCommand& command)
{
    switch (command.kind) {
    case CommandMode:
        resetForModeChange(mirror, command.number);
        break;
    case CommandSolid:
        mirror->solid = 1 - mirror->solid;
        break;
    case CommandObject:
        mirror->torus = 1 - mirror->torus;
        break;
    case CommandControls:
        mirror->controls = 1 - mirror->controls;
        break;
    case CommandElevation:
        mirror->elevation = command.number;
        break;
    case CommandAzimuth:
        mirror->azimuth = command.number;
        break;
    case CommandValue:
        setValue(mirror, before, command.number);
        break;
    case CommandSelect:
        if (before.mode == ModeSurface || before.mode == ModeFfd) {
            mirror->selPoint = command.number;
            mirror->selCoord = command.coord;
        }
        break;
    default:
        break;
    }
}

double parameterValue(int mode, int parameter, int code)
{
    const double pi = 3.141592653589793;
    if (parameter == 1)
        return code * 0.004004004004 - 2.0;
    switch (mode) {
    case ModeTaper:
        return code * 0.001001001001001;
    case ModeTwist:
        return code * 0.00157236869549 * 180.0 / pi;
    case ModeBend:
        return code * 0.0005005005005;
    default:
        return 0;
    }
}

const char* parameterName(int mode, int parameter)
{
    if (mode == ModeTwist)
        return "twist angle";
    if (mode == ModeBend)
        return parameter ? "bend centre" : "bend rate";
    return parameter ? "taper centre" : "taper amount";
}

double displacementValue(int code)
{
    return (code - RestCode) * 0.01;
}

int reconcileCode(int remembered, int reply)
{
    return reply == remembered || reply == remembered - 1 ? remembered : reply;
}

ScriptCommand commandOf(ScriptCommandKind kind, int number, int coord)
{
    ScriptCommand made;
    made.kind = kind;
    made.number = number;
    made.coord = coord;
    return made;
}
