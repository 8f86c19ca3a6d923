#pragma once
// The bicubic surface patch and the overlays of the surface net and the
// free-form lattice, with the selected point marked.

void drawSurfaceMode();
// The patch's tilt and scale, multiplied onto the model-view matrix.
void placePatch();
// The patch alone, filled or as a wire mesh as the scene says, in the
// program and lighting that are current: what drawSurfaceMode draws after
// placePatch, and what the shape export reads back.
void drawSurfacePatch();
void drawSurfaceOverlay();
void drawLatticeOverlay();
