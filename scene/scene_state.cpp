#include "scene/scene_state.h"

// The torus and the control overlay are on from the first frame; everything
// else, the nets included, is zero until the full reset lays them out.
namespace {
constexpr int NetRestCode = 499;  // the code of a point on its rest position
constexpr double NetStep = 0.01;  // units per code step
}  // namespace

SceneState scene = {ModeTaper, 0, 1, 1, 0.0f, 0.0f, 0.0f, 0.0f, 0, 0, 0, {}, {}, {}, {}};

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

static void clearParameters()
{
    scene.amount = 0.0f;
    scene.centre = 0.0f;
}

void resetForMode(int mode)
{
    switch (mode) {
    case ModeTaper:
    case ModeTwist:
    case ModeBend:
        clearParameters();
        break;
    case ModeSurface:
        initSurfacePatch();
        break;
    case ModeFfd:
        initLattice();
        break;
    default:
        clearParameters();
        initSurfacePatch();
        initLattice();
        break;
    }
    scene.elevationDeg = 0.0f;
    scene.azimuthDeg = 0.0f;
    scene.showControls = 1;
    scene.selPoint = 0;
    scene.centreSelected = 0;
    scene.selCoord = 0;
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

float netCoordinateForCode(float rest, int code)
{
    const int steps = code - NetRestCode;
    return static_cast<float>(static_cast<double>(rest) + steps * NetStep);
}
