#pragma once
// The display and reshape callbacks: the camera, the per-mode drawing of the
// four deformation kinds and the model they share.

constexpr double CameraDistance = 7.0;
constexpr double CameraPi = 3.141592653589;
constexpr float CubeEdgeLength = 2.4f;

// One frame, then at once a request for the next: the display callback of
// the loop that draws flat out.
void displayFrame();
// One frame and no request for another: the display callback of the loop
// that sleeps when idle, which asks for a frame only when something changed.
void drawFrame();
void reshapeWindow(int width, int height);

void drawTaperMode();
void drawTwistMode();
void drawBendMode();
void drawFfdMode();

// The torus or the cube, solid or wire, as the scene state chooses.
void drawModel();
