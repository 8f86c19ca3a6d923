#pragma once
// The bicubic surface patch and the overlays of the surface net and the
// free-form lattice, with the selected point marked.

void drawSurfaceMode();
void drawSurfaceOverlay();
void drawLatticeOverlay();
