#pragma once
// The display and reshape callbacks: the camera, the per-mode drawing of the
// four deformation kinds and the model they share.

constexpr double CameraDistance = 7.0;
constexpr double CameraPi = 3.141592653589;
constexpr float CubeEdgeLength = 2.4f;
constexpr double TorusInnerRadius = 0.3;
constexpr double TorusOuterRadius = 1.7;
// Sides and rings of the toolkit's torus.
constexpr int SolidTorusDivisions = 100;
constexpr int WireTorusDivisions = 40;

// One frame, then at once a request for the next: the display callback of
// the loop that draws flat out.
void displayFrame();
// One frame and no request for another: the display callback of the loop
// that sleeps when idle, which asks for a frame only when something changed.
void drawFrame();
void reshapeWindow(int width, int height);

// The camera of the scene's elevation and the model's azimuth, multiplied
// onto the model-view matrix: the start of every frame, and what the shape
// export reproduces for the patch, whose tessellation follows the view.
void placeCamera();

// The scene's mode drawn under the camera already placed, its controls
// included: the body of every frame, and what the shape export captures
// (for the deformation modes). Any other mode value draws nothing.
void drawCurrentMode();

void drawTaperMode();
void drawTwistMode();
void drawBendMode();
void drawFfdMode();

// The torus or the cube, solid or wire, as the scene state chooses.
void drawModel();

// What the four deformation modes call to draw the model: drawModel. A
// program that shares the viewer's frame but sends the model another way
// (the benchmark's floor, from static vertex buffers) puts its own here.
extern void (*modelDrawer)();
