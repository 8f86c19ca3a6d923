#pragma once
// The subdivided cube of the model modes: a solid mesh of 30 x 30 cells per
// face (two triangles each) and a wire mesh of 15 x 15 closed outlines.
#include "scene/scene_state.h"

constexpr int SolidCubeCells = 30;
constexpr int WireCubeCells = 15;

constexpr int CubeFaceCount = 6;

void drawSolidCube(float edgeLength);
void drawWireCube(float edgeLength);

// Corners C0 ... C3 of cell (a, b) of face `face` (0 ... 5, in drawing
// order), counter-clockwise seen from outside, for a cube of half edge
// `half` cut into cells of side `step`.
void cubeCellCorners(int face, int a, int b, float half, float step, Point3 corners[4]);

// Unit vector of (p1 - p0) x (p2 - p0), in single precision.
void triangleNormal(const Point3& p0, const Point3& p1, const Point3& p2, Point3* normal);
// Unit vector of the diagonals' cross product (c2 - c0) x (c3 - c1).
void quadNormal(const Point3& c0, const Point3& c1, const Point3& c2, const Point3& c3,
                Point3* normal);
