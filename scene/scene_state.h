#pragma once
// The scene model: the one record of everything the remote client can change
// and the renderer shows, the display modes, the reset that follows a mode
// change, and the layouts of the two control nets. The display modes, the net
// sizes and the reset rule itself are the protocol's (protocol/protocol.h):
// every client mirrors them.

#include "protocol/protocol.h"

struct Point3 {
    float x, y, z;
};

struct SceneState {
    int mode;            // a DeformMode, or any int a set-mode message gave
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

// The reset after a mode change (protocolModeReset); the caller has already
// stored `mode`.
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
