#include "control/command_handling.h"

#include "scene/scene_state.h"

// Each span divided by 999, kept with exactly these digits: the stored values
// at the ends of the range depend on them.
constexpr double TaperAmountFactor = 0.001001001001001;  // 0 ... 1
constexpr double CentreFactor = 0.004004004004;          // -2 ... 2, after the offset
constexpr double BendAmountFactor = 0.0005005005005;     // 0 ... 0.5
constexpr double TwistAngleFactor = 0.00157236869549;    // 0 ... pi/2
constexpr double CentreOffset = 2.0;

static int toggled(int flag)
{
    return flag == 0 ? 1 : 0;
}

// The selected coordinate of one net moved to its rest value plus the
// code's offset. A selection that names no coordinate of the net is ignored.
static void displaceNetCoordinate(Point3* current, Point3* rest, int pointCount, int value)
{
    float* target = netCoordinate(current, pointCount, scene.selPoint, scene.selCoord);
    const float* restValue = netCoordinate(rest, pointCount, scene.selPoint, scene.selCoord);
    if (target == nullptr || restValue == nullptr) {
        return;
    }
    *target = netCoordinateForCode(*restValue, value);
}

static void setValue(int value)
{
    switch (scene.mode) {
    case ModeTaper:
        if (scene.centreSelected == 0) {
            scene.amount = static_cast<float>(value * TaperAmountFactor);
        } else {
            scene.centre = static_cast<float>(value * CentreFactor - CentreOffset);
        }
        break;
    case ModeTwist:
        scene.amount = static_cast<float>(value * TwistAngleFactor);
        break;
    case ModeBend:
        if (scene.centreSelected == 0) {
            scene.amount = static_cast<float>(value * BendAmountFactor);
        } else {
            scene.centre = static_cast<float>(value * CentreFactor - CentreOffset);
        }
        break;
    case ModeSurface:
        displaceNetCoordinate(scene.surfaceCurrent, scene.surfaceRest, SurfacePointCount, value);
        break;
    case ModeFfd:
        displaceNetCoordinate(scene.latticeCurrent, scene.latticeRest, LatticePointCount, value);
        break;
    default:
        break;
    }
}

void applyCommand(const CommandMessage& message)
{
    switch (message.kind) {
    case KindSetMode:
        scene.mode = message.digit1;
        resetForMode(message.digit1);
        break;
    case KindToggleSolid:
        scene.solid = toggled(scene.solid);
        break;
    case KindToggleObject:
        scene.showTorus = toggled(scene.showTorus);
        break;
    case KindSetElevation:
        scene.elevationDeg = static_cast<float>(messageValue(message));
        break;
    case KindSetAzimuth:
        scene.azimuthDeg = static_cast<float>(messageValue(message));
        break;
    case KindToggleControls:
        scene.showControls = toggled(scene.showControls);
        break;
    case KindSetValue:
        setValue(messageValue(message));
        break;
    default:
        break;
    }
}
