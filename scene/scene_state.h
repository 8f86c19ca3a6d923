#pragma once
// The scene model: the one record of everything the remote client can change
// and the renderer shows, the display modes, the reset that follows a mode
// change, and the layouts of the two control nets.

struct Point3 {
    float x, y, z;
};

// Display modes. The `mode` field is a plain int and may hold any value a
// set-mode message gives it; values outside 0 to 4 draw nothing.
enum DeformMode : int {
    ModeTaper = 0,
    ModeTwist = 1,
    ModeBend = 2,
    ModeSurface = 3,
    ModeFfd = 4,
};

constexpr int SurfacePointCount = 16;  // 4 x 4 control net of the patch
constexpr int LatticePointCount = 64;  // 4 x 4 x 4 free-form lattice
constexpr int CoordinateCount = 3;     // x, y, z

struct SceneState {
    int mode;
    int solid;           // 1: solid model and filled patch; 0: wireframe
    int showTorus;       // 1: torus; 0: subdivided cube
    int showControls;    // overlay the surface net or the lattice
    float elevationDeg;  // camera elevation, degrees
    float azimuthDeg;    // model rotation about the vertical axis, degrees
    float amount;        // taper amount, twist angle (radians) or bend rate
    float centre;        // taper or bend centre
    int centreSelected;  // which parameter SetValue edits in taper and bend
    int selPoint;        // selected point of the surface net or the lattice
    int selCoord;        // selected coordinate: 0 x, 1 y, 2 z
    Point3 surfaceRest[SurfacePointCount];
    Point3 surfaceCurrent[SurfacePointCount];
    Point3 latticeRest[LatticePointCount];
    Point3 latticeCurrent[LatticePointCount];
};

static_assert(sizeof(Point3) == 3 * sizeof(float), "a net must be a contiguous run of floats");

// The one instance. At load showTorus and showControls are 1, all else 0.
extern SceneState scene;

// The reset after a mode change; the caller has already stored `mode`.
void resetForMode(int mode);

// Lay out a net into both its rest and its current array.
void initSurfacePatch();
void initLattice();

// The full reset of start-up: what resetForMode does for a mode outside
// 0 to 4, without touching `mode`.
void resetSceneFully();

// Coordinate `coord` of point `point` of a net of `pointCount` points, or
// null when the pair names no coordinate of that net. Every access to a net
// by an index that came from the client goes through here.
float* netCoordinate(Point3* net, int pointCount, int point, int coord);

// Codes of a set-value message made of decimal digits.
constexpr int LowestValidCode = 0;
constexpr int HighestValidCode = 999;

// The value a coordinate of a control net takes for a set-value code, from
// its rest value: the rest value itself at code 499, a hundredth more per
// step. Codes from bytes that are not digits reach far beyond 0 ... 999.
float netCoordinateForCode(float rest, int code);
