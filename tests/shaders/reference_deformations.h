#pragma once
// Double-precision CPU deformations written from the formulas, independently
// of the shader code, for comparison with what the shaders compute on Mesa.
#include <array>

struct Vec3 {
    double x, y, z;
};

Vec3 add(Vec3 a, Vec3 b);
Vec3 sub(Vec3 a, Vec3 b);
Vec3 scale(Vec3 a, double s);
double dot(Vec3 a, Vec3 b);
Vec3 cross(Vec3 a, Vec3 b);
double length(Vec3 a);
Vec3 normalized(Vec3 a);

enum DeformKind { KindTaper, KindTwist, KindBend, KindFfd };

using Lattice = std::array<Vec3, 64>;

// One deformation with its parameters: amount is Taper, TwistAngle or
// BendRate, centre is TaperCen or BendCen, lattice and coordRange are
// CLpoints and CoordRange.
struct Deformation {
    DeformKind kind;
    double amount;
    double centre;
    Lattice lattice;
    Vec3 coordRange;
};

// The lattice at rest: point 16*iz + 4*iy + ix at -2 + 4*i/3 on each axis.
Lattice restLattice();

// Cubic Bernstein weight C(3,i) t^i (1-t)^(3-i).
double bernsteinWeight(int i, double t);

Vec3 deformPoint(const Deformation& d, Vec3 p);

// The normal n at p carried by the cofactor of a central-difference Jacobian
// of deformPoint (not normalised).
Vec3 deformNormal(const Deformation& d, Vec3 p, Vec3 n);
