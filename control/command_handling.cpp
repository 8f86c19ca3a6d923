/*
 * Applies decoded messages to the global scene, which is the only state kept between them.
 * applyCommand chooses by kind, and a set-value message goes on to setValue, which finds its
 * target from the current mode and centreSelected. In the two net modes the target also depends on
 * selPoint and selCoord, which status queries set, so the effect of a value depends on the
 * messages that came before it.
 */
#include "control/command_handling.h"

#include "scene/scene_state.h"

// The selected coordinate of one net moved to its rest value plus the
// code's offset. A selection that names no coordinate of the net is ignored.
static void displaceNetCoordinate(Point3* current, Point3* rest, int pointCount, int value)
{
    // The new position is computed from the rest value, not the current one, so sending the same
    // code twice does not move the point twice.
    float* target = netCoordinate(current, pointCount, scene.selPoint, scene.selCoord);
    const float* restValue = netCoordinate(rest, pointCount, scene.selPoint, scene.selCoord);
    if (target == nullptr || restValue == nullptr) {
        return;
    }
    *target = protocolNetCoordinate(*restValue, value);
}

static void setValue(int value)
{
    // Taper, twist and bend share scene.amount, and the two centres share scene.centre; the
    // parameter decides how the code is scaled.
    const int parameter = protocolEditedParameter(scene.mode, scene.centreSelected);
    switch (parameter) {
    case TaperAmountParameter:
    case TwistAngleParameter:
    case BendRateParameter:
        scene.amount = protocolValueOfCode(parameter, value);
        break;
    case TaperCentreParameter:
    case BendCentreParameter:
        scene.centre = protocolValueOfCode(parameter, value);
        break;
    case SurfaceDisplacementParameter:
        displaceNetCoordinate(scene.surfaceCurrent, scene.surfaceRest, SurfacePointCount, value);
        break;
    case LatticeDisplacementParameter:
        displaceNetCoordinate(scene.latticeCurrent, scene.latticeRest, LatticePointCount, value);
        break;
    default:
        break;
    }
}

void applyCommand(const CommandMessage& message)
{
    switch (message.kind) {
    case SetModeKind:
        // Only the first digit counts: "0200" selects mode 2.
        scene.mode = message.digit1;
        resetForMode(message.digit1);
        break;
    case ToggleSolidKind:
        scene.solid = protocolToggled(scene.solid);
        break;
    case ToggleObjectKind:
        scene.showTorus = protocolToggled(scene.showTorus);
        break;
    case SetElevationKind:
        scene.elevationDeg = protocolValueOfCode(ElevationParameter, messageValue(message));
        break;
    case SetAzimuthKind:
        scene.azimuthDeg = protocolValueOfCode(AzimuthParameter, messageValue(message));
        break;
    case ToggleControlsKind:
        scene.showControls = protocolToggled(scene.showControls);
        break;
    case SetValueKind:
        setValue(messageValue(message));
        break;
    default:
        break;
    }
}
