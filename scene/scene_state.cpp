#include "scene/scene_state.h"

// The torus and the control overlay are on from the first frame; everything
// else, the nets included, is zero until the full reset lays them out.
SceneState scene = {StartMode,
                    StartSolid,
                    StartShowTorus,
                    StartShowControls,
                    0.0f,
                    0.0f,
                    0.0f,
                    0.0f,
                    0,
                    0,
                    0,
                    {},
                    {},
                    {},
                    {}};

void initSurfacePatch()
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const Point3 point = {static_cast<float>((i - 1.5) * 2), 0.0f,
                                  static_cast<float>((j - 1.5) * 2)};
            scene.surfaceRest[4 * i + j] = point;
            scene.surfaceCurrent[4 * i + j] = point;
        }
    }
}

// n * 4, then / 3, then - 2, all in single precision, so every lattice
// coordinate is one of four fixed floats.
static float latticeCoordinate(int n)
{
    float value = static_cast<float>(n) * 4.0f;
    value = value / 3.0f;
    value = value - 2.0f;
    return value;
}

void initLattice()
{
    for (int a = 0; a < 4; ++a) {
        for (int j = 0; j < 4; ++j) {
            for (int k = 0; k < 4; ++k) {
                const Point3 point = {latticeCoordinate(k), latticeCoordinate(j),
                                      latticeCoordinate(a)};
                scene.latticeRest[16 * a + 4 * j + k] = point;
                scene.latticeCurrent[16 * a + 4 * j + k] = point;
            }
        }
    }
}

void resetForMode(int mode)
{
    const ModeReset reset = protocolModeReset(mode);
    if (reset.clearsParameters) {
        scene.amount = reset.amount;
        scene.centre = reset.centre;
    }
    if (reset.restsSurface) {
        initSurfacePatch();
    }
    if (reset.restsLattice) {
        initLattice();
    }
    scene.elevationDeg = reset.elevationDeg;
    scene.azimuthDeg = reset.azimuthDeg;
    scene.showControls = reset.showControls;
    scene.selPoint = reset.selPoint;
    scene.centreSelected = reset.centreSelected;
    scene.selCoord = reset.selCoord;
}

void resetSceneFully()
{
    // A mode outside 0 to 4 resets everything; resetForMode never writes
    // `mode`, so the start mode stays as it is.
    resetForMode(-1);
}

float* netCoordinate(Point3* net, int pointCount, int point, int coord)
{
    if (point < 0 || point >= pointCount || coord < 0 || coord >= CoordinateCount) {
        return nullptr;
    }
    return reinterpret_cast<float*>(net) + CoordinateCount * point + coord;
}
