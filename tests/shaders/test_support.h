#pragma once
// What the shader test files share: the four vertex shaders, their probe
// programs, uniform uploads, sample points on the two models and the
// comparisons.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "gpu_probe.h"
#include "reference_deformations.h"

struct VertexShaderFile {
    DeformKind kind;
    const char* file;
    const char* uniforms[2];  // null where the shader has only one
};

extern const VertexShaderFile VertexShaderFiles[4];

// The vertex shader of the kind with the varyings-writing fragment shader,
// built once; 0 if it does not build (the reason is printed).
GLuint probeProgram(DeformKind kind);

// Makes the probe program of d's kind current, uploads d and loads the probe
// matrices; false when a uniform is missing.
bool useDeformation(const Deformation& d);

// Parameters as the shader receives them: rounded to single precision.
Deformation makeDeformation(DeformKind kind, double amount, double centre);
// A free-form deformation over the lattice, CoordRange (4, 4, 4).
Deformation makeLatticeDeformation(const Lattice& lattice);

// A point on a model's surface with its outward normal and two tangents.
struct SurfacePoint {
    Vec3 position;
    Vec3 normal;
    Vec3 tangentA;
    Vec3 tangentB;
};

// Points of the torus (tube 0.3 around a circle of 1.7 about z) and of the
// cube of edge 2.4, away from where a deformation at its extremes
// collapses a slice.
std::vector<SurfacePoint> torusPoints();
std::vector<SurfacePoint> cubePoints();
std::vector<SurfacePoint> modelPoints();

// Runs one vertex through the current program; fails the test if it did not
// land on the pixel that its CPU eye position projects to.
ProbeResult probeAt(Vec3 position, Vec3 normal, Vec3 expectedEye);

::testing::AssertionResult nearVec(Vec3 actual, Vec3 expected, double tolerance);
