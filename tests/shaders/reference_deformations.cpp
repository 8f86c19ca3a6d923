/*
 * Moves points and normals by taper, twist, bend or free-form lattice in double precision.
 * deformPoint picks the formula from the deformation's kind, and deformNormal calls it six times
 * around a point to differentiate it numerically, so a normal needs no formula of its own for each
 * kind. The functions keep no changing state, so they can be called in any order.
 */
#include "reference_deformations.h"

#include <cmath>

Vec3 add(Vec3 a, Vec3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 sub(Vec3 a, Vec3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 scale(Vec3 a, double s)
{
    return {a.x * s, a.y * s, a.z * s};
}
double dot(Vec3 a, Vec3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double length(Vec3 a)
{
    return std::sqrt(dot(a, a));
}
Vec3 normalized(Vec3 a)
{
    // The length must not be zero: the division would give infinity and the result NaN.
    return scale(a, 1.0 / length(a));
}

Lattice restLattice()
{
    Lattice lattice{};
    for (int iz = 0; iz < 4; ++iz)
        for (int iy = 0; iy < 4; ++iy)
            for (int ix = 0; ix < 4; ++ix)
                lattice[16 * iz + 4 * iy + ix] = {-2.0 + 4.0 * ix / 3.0, -2.0 + 4.0 * iy / 3.0,
                                                  -2.0 + 4.0 * iz / 3.0};
    return lattice;
}

double bernsteinWeight(int i, double t)
{
    static const double binomial[4] = {1.0, 3.0, 3.0, 1.0};
    // i must be 0 to 3. At t = 0 and t = 1 this relies on pow(0, 0) being 1, which gives the end
    // control point full weight.
    return binomial[i] * std::pow(t, i) * std::pow(1.0 - t, 3 - i);
}

static Vec3 taperPoint(double amount, double centre, Vec3 p)
{
    // With amount 1 and centre 0, y = 2 gives a factor of 0.5; at y = centre it is 1.
    double r = 1.0 - amount * (p.y - centre) / 4.0;
    return {r * p.x, p.y, r * p.z};
}

static Vec3 twistPoint(double angle, Vec3 p)
{
    // The full angle is reached at y = 2 and its opposite at y = -2.
    double theta = angle * p.y / 2.0;
    double c = std::cos(theta);
    double s = std::sin(theta);
    return {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
}

// The axis y = 0 wound onto the circle of radius 1/k around (centre, 1/k).
static Vec3 bendPoint(double k, double centre, Vec3 p)
{
    // A zero rate means a straight axis, and 1/k below would divide by zero.
    if (k == 0.0)
        return p;
    double radius = 1.0 / k;
    double theta = k * (p.x - centre);
    // With k = 0.5 and centre 0, (pi, 0, 0) has theta = pi/2 and lands on (2, 2, 0).
    return {centre + (radius - p.y) * std::sin(theta), radius - (radius - p.y) * std::cos(theta),
            p.z};
}

static Vec3 ffdPoint(const Lattice& lattice, Vec3 range, Vec3 p)
{
    // Maps -range/2..range/2 to 0..1: with range 4, x = 1 gives 0.75. A zero range would divide by
    // zero.
    double s = (p.x + range.x / 2.0) / range.x;
    double t = (p.y + range.y / 2.0) / range.y;
    double u = (p.z + range.z / 2.0) / range.z;
    Vec3 sum{0.0, 0.0, 0.0};
    for (int iz = 0; iz < 4; ++iz)
        for (int iy = 0; iy < 4; ++iy)
            for (int ix = 0; ix < 4; ++ix) {
                double w = bernsteinWeight(ix, s) * bernsteinWeight(iy, t) * bernsteinWeight(iz, u);
                sum = add(sum, scale(lattice[16 * iz + 4 * iy + ix], w));
            }
    return sum;
}

Vec3 deformPoint(const Deformation& d, Vec3 p)
{
    switch (d.kind) {
    case KindTaper:
        return taperPoint(d.amount, d.centre, p);
    case KindTwist:
        return twistPoint(d.amount, p);
    case KindBend:
        return bendPoint(d.amount, d.centre, p);
    case KindFfd:
        return ffdPoint(d.lattice, d.coordRange, p);
    }
    return p;
}

Vec3 deformNormal(const Deformation& d, Vec3 p, Vec3 n)
{
    const double h = 1.0e-4;
    Vec3 column[3];
    for (int axis = 0; axis < 3; ++axis) {
        Vec3 step{axis == 0 ? h : 0.0, axis == 1 ? h : 0.0, axis == 2 ? h : 0.0};
        // The two samples lie 2h apart, hence the factor 0.5 / h. The cofactors need no division
        // by the determinant, so a collapsed Jacobian still gives finite values.
        column[axis] =
            scale(sub(deformPoint(d, add(p, step)), deformPoint(d, sub(p, step))), 0.5 / h);
    }
    // Cofactor matrix of [a b c]: columns b x c, c x a, a x b.
    return add(
        add(scale(cross(column[1], column[2]), n.x), scale(cross(column[2], column[0]), n.y)),
        scale(cross(column[0], column[1]), n.z));
}
