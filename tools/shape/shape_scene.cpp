/*
 * Rebuilds the global scene from a followed state: it resets everything, sets the mode, then
 * decodes each code over the defaults.
 */
#include "tools/shape/shape_scene.h"

#include "protocol/protocol.h"
#include "scene/scene_state.h"

namespace {

// The codes lie flat, point after point, and each is decoded against the same coordinate of the
// net at rest. Point3 must hold its coordinates side by side from x on.
void setNet(Point3* current, const Point3* rest, const int* codes, int points)
{
    for (int p = 0; p < points; ++p) {
        float* at = &current[p].x;
        const float* from = &rest[p].x;
        for (int c = 0; c < CoordinateCount; ++c) {
            at[c] = protocolNetCoordinate(from[c], codes[CoordinateCount * p + c]);
        }
    }
}

// Modes other than twist and bend are decoded on the taper's scale.
int amountParameter(int mode)
{
    switch (mode) {
    case ModeTwist:
        return TwistAngleParameter;
    case ModeBend:
        return BendRateParameter;
    default:
        return TaperAmountParameter;
    }
}

}  // namespace

void sceneFromModel(const ViewerModel& model)
{
    // The resets come first, as they would overwrite values set before them.
    resetSceneFully();
    scene.mode = model.mode;
    resetForMode(model.mode);
    scene.solid = model.solid;
    scene.showTorus = model.torus;
    scene.showControls = model.controls;
    scene.elevationDeg = protocolValueOfCode(ElevationParameter, model.elevation);
    scene.azimuthDeg = protocolValueOfCode(AzimuthParameter, model.azimuth);
    scene.amount = protocolValueOfCode(amountParameter(model.mode), model.amount);
    // At the rest code the centre keeps what the resets gave it.
    if (model.centre != NetRestCode) {
        scene.centre = protocolValueOfCode(
            model.mode == ModeBend ? BendCentreParameter : TaperCentreParameter, model.centre);
    }
    scene.centreSelected = model.centreSelected;
    scene.selPoint = model.selPoint;
    scene.selCoord = model.selCoord;
    setNet(scene.surfaceCurrent, scene.surfaceRest, model.surface.data(), SurfacePointCount);
    setNet(scene.latticeCurrent, scene.latticeRest, model.lattice.data(), LatticePointCount);
}
