// The four real vertex shaders on Mesa, point by point, against the CPU
// formulas of reference_deformations.
#include <cmath>
#include <sstream>
#include <string>

#include "test_support.h"

namespace {

const double Pi = 3.14159265358979323846;
const double PositionTolerance = 1.0e-4;
const double NormalTolerance = 2.0e-4;  // on unit vectors

std::string describe(const Deformation& d, Vec3 p)
{
    std::ostringstream text;
    text << VertexShaderFiles[d.kind].file << " amount " << d.amount << " centre " << d.centre
         << " at (" << p.x << ", " << p.y << ", " << p.z << ")";
    return text.str();
}

// The shader's position and normal for p against the CPU deformation.
void expectMatchesReference(const Deformation& d, const SurfacePoint& p)
{
    SCOPED_TRACE(describe(d, p.position));
    Vec3 expectedEye = toEye(deformPoint(d, p.position));
    ProbeResult r = probeAt(p.position, p.normal, expectedEye);
    if (!r.landed)
        return;
    EXPECT_TRUE(nearVec(r.eyePosition, expectedEye, PositionTolerance)) << "position";
    Vec3 expectedNormal = normalized(normalToEye(deformNormal(d, p.position, p.normal)));
    EXPECT_TRUE(nearVec(normalized(r.eyeNormal), expectedNormal, NormalTolerance)) << "normal";
}

// Model-space position the shader computed for p.
Vec3 deformedOnGpu(Vec3 p)
{
    ProbeResult r = probeVertex(p, {0.0, 0.0, 1.0});
    EXPECT_TRUE(r.landed);
    return fromEye(r.eyePosition);
}

Lattice latticeWithMove(int index, Vec3 delta)
{
    Lattice lattice = restLattice();
    lattice[index] = add(lattice[index], delta);
    return lattice;
}

// The lattice maps the cube of side CoordRange, not a fixed one.
Deformation withCoordRange(Deformation d, Vec3 range)
{
    d.coordRange = range;
    return d;
}

}  // namespace

// At parameter 0 and with the lattice at rest every mode is the identity, so
// all four show the same model; a centre alone changes nothing.
TEST(Deformations, AreTheIdentityAtRest)
{
    const Deformation cases[] = {
        makeDeformation(KindTaper, 0.0, 0.0), makeDeformation(KindTaper, 0.0, 1.5),
        makeDeformation(KindTwist, 0.0, 0.0), makeDeformation(KindBend, 0.0, 0.0),
        makeDeformation(KindBend, 0.0, -1.3), makeDeformation(KindFfd, 0.0, 0.0),
    };
    for (const Deformation& d : cases) {
        ASSERT_TRUE(useDeformation(d)) << VertexShaderFiles[d.kind].file;
        for (const SurfacePoint& p : modelPoints()) {
            SCOPED_TRACE(describe(d, p.position));
            Vec3 eye = toEye(p.position);
            ProbeResult r = probeAt(p.position, p.normal, eye);
            if (!r.landed)
                continue;
            EXPECT_TRUE(nearVec(r.eyePosition, eye, 1.0e-5)) << "position";
            EXPECT_TRUE(nearVec(normalized(r.eyeNormal), normalToEye(p.normal), 1.0e-5))
                << "normal";
        }
    }
}

// Position and normal at nonzero parameters, up to the ends of every range.
TEST(Deformations, MatchTheCpuFormulas)
{
    const Deformation cases[] = {
        makeDeformation(KindTaper, 1.0, 0.0),
        makeDeformation(KindTaper, 1.0, -2.0),
        makeDeformation(KindTaper, 1.0, 2.0),
        makeDeformation(KindTaper, 0.37, 1.3),
        makeDeformation(KindTwist, Pi / 2.0, 0.0),
        makeDeformation(KindTwist, 0.8, 0.0),
        makeDeformation(KindBend, 0.5, 0.0),
        makeDeformation(KindBend, 0.5, -2.0),
        makeDeformation(KindBend, 0.5, 2.0),
        makeDeformation(KindBend, 0.2, 1.1),
        makeDeformation(KindBend, 0.0005, 0.3),  // the smallest nonzero rate
        makeLatticeDeformation(latticeWithMove(21, {0.3, -0.6, 1.0})),
        makeLatticeDeformation(latticeWithMove(63, {-4.99, 5.0, -4.99})),
        makeLatticeDeformation(latticeWithMove(6, {2.0, 2.0, 0.0})),
        withCoordRange(makeLatticeDeformation(restLattice()), {5.0, 4.0, 8.0}),
        withCoordRange(makeLatticeDeformation(latticeWithMove(42, {1.0, 1.0, -1.0})),
                       {4.0, 3.0, 6.0}),
    };
    for (const Deformation& d : cases) {
        ASSERT_TRUE(useDeformation(d)) << VertexShaderFiles[d.kind].file;
        for (const SurfacePoint& p : modelPoints())
            expectMatchesReference(d, p);
    }
}

// A lattice with many points moved at once, as a user builds it up.
TEST(Deformations, FollowAWhollyMovedLattice)
{
    Lattice lattice = restLattice();
    for (int i = 0; i < 64; ++i) {
        double phase = 0.37 * i;
        lattice[i] = add(lattice[i], {0.8 * std::sin(phase), 0.6 * std::cos(1.3 * phase),
                                      0.7 * std::sin(2.1 * phase + 0.5)});
    }
    Deformation d = makeLatticeDeformation(lattice);
    ASSERT_TRUE(useDeformation(d));
    for (const SurfacePoint& p : modelPoints())
        expectMatchesReference(d, p);
}

// The slice at the taper centre keeps its size; elsewhere x and z scale by
// 1 - Taper*(y - TaperCen)/4, from 2 at the bottom down to 0 at the top.
TEST(Taper, ScalesSlicesByItsFactor)
{
    struct Case {
        double taper, centre;
        Vec3 point;
        double factor;
    };
    const Case cases[] = {
        {1.0, 0.7, {1.3, 0.7, -0.4}, 1.0},    {0.6, -1.5, {0.9, -1.5, 1.1}, 1.0},
        {1.0, 0.0, {1.0, 2.0, 0.5}, 0.5},     {1.0, -2.0, {1.0, 1.2, 0.5}, 0.2},
        {1.0, -2.0, {1.0, 2.0, -0.5}, 0.0},   {1.0, 2.0, {1.0, -2.0, 0.5}, 2.0},
        {0.5, 0.0, {1.0, -1.0, -0.5}, 1.125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(makeDeformation(KindTaper, c.taper, c.centre), c.point));
        ASSERT_TRUE(useDeformation(makeDeformation(KindTaper, c.taper, c.centre)));
        Vec3 expected{c.factor * c.point.x, c.point.y, c.factor * c.point.z};
        EXPECT_TRUE(nearVec(deformedOnGpu(c.point), expected, PositionTolerance));
    }
}

// A slice at height y turns about the y axis by TwistAngle*y/2: the full
// angle at y = 2, none at y = 0, and x turns towards -z.
TEST(Twist, TurnsSlicesByHeight)
{
    struct Case {
        double angle;
        Vec3 point;
        double turn;
    };
    const Case cases[] = {
        {Pi / 2.0, {1.0, 2.0, 0.0}, Pi / 2.0},   {Pi / 2.0, {0.6, 1.0, 0.8}, Pi / 4.0},
        {Pi / 2.0, {1.0, -2.0, 0.0}, -Pi / 2.0}, {1.0, {0.5, 0.0, 1.0}, 0.0},
        {0.8, {1.2, 1.2, -0.3}, 0.48},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(describe(makeDeformation(KindTwist, c.angle, 0.0), c.point));
        ASSERT_TRUE(useDeformation(makeDeformation(KindTwist, c.angle, 0.0)));
        double cs = std::cos(c.turn), sn = std::sin(c.turn);
        Vec3 expected{cs * c.point.x + sn * c.point.z, c.point.y, cs * c.point.z - sn * c.point.x};
        EXPECT_TRUE(nearVec(deformedOnGpu(c.point), expected, PositionTolerance));
    }
}

// The x axis is wound onto the circle of radius 1/BendRate around
// (BendCen, 1/BendRate): arc length from BendCen is kept, and a point at
// height y lies on the radius through its axis point, 1/BendRate - y from
// the centre; z is unchanged.
TEST(Bend, WindsTheAxisOntoACircle)
{
    const double params[][2] = {{0.5, 0.0}, {0.5, -2.0}, {0.25, 1.5}, {0.1, -0.4}};
    const double xs[] = {-2.0, -1.2, 0.0, 0.7, 2.0};
    const double heights[] = {0.0, 0.5, -0.8};
    for (const auto& param : params) {
        double rate = static_cast<float>(param[0]);
        double centre = static_cast<float>(param[1]);
        ASSERT_TRUE(useDeformation(makeDeformation(KindBend, rate, centre)));
        Vec3 circleCentre{centre, 1.0 / rate, 0.0};
        for (double x : xs)
            for (double y : heights) {
                Vec3 point{x, y, 0.13};
                SCOPED_TRACE(describe(makeDeformation(KindBend, rate, centre), point));
                Vec3 q = deformedOnGpu(point);
                Vec3 fromCentre = sub(q, circleCentre);
                double radius = std::hypot(fromCentre.x, fromCentre.y);
                EXPECT_NEAR(radius, 1.0 / rate - y, PositionTolerance) << "distance from centre";
                // Angle turned from straight below the centre, times the
                // axis radius, is the arc length along the bent axis.
                double angle = std::atan2(fromCentre.x, -fromCentre.y);
                EXPECT_NEAR(angle / rate, x - centre, 5.0 * PositionTolerance) << "arc length";
                EXPECT_NEAR(q.z, 0.13, PositionTolerance);
            }
    }
}

// Moving one lattice point moves every model point by that displacement
// times the point's Bernstein weight B_i(s) B_j(t) B_k(u).
TEST(Ffd, MovesByTheBernsteinWeightOfAMovedPoint)
{
    struct Case {
        int ix, iy, iz;
        Vec3 delta;
    };
    const Case cases[] = {
        {1, 1, 1, {0.0, 0.0, 3.0}},
        {3, 3, 3, {2.0, 0.0, 0.0}},
        {2, 1, 2, {-1.5, 2.5, 0.5}},
        {0, 3, 1, {0.0, -4.99, 0.0}},
    };
    const Vec3 points[] = {
        {0.0, 0.0, 0.0}, {1.2, 1.2, 1.2}, {-0.9, 0.4, 0.3}, {1.7, -0.6, 0.0}, {0.3, 1.9, -0.2}};
    for (const Case& c : cases) {
        int index = 16 * c.iz + 4 * c.iy + c.ix;
        ASSERT_TRUE(useDeformation(makeLatticeDeformation(latticeWithMove(index, c.delta))));
        for (Vec3 p : points) {
            SCOPED_TRACE("lattice point " + std::to_string(index) + ", " +
                         describe(makeDeformation(KindFfd, 0.0, 0.0), p));
            double weight = bernsteinWeight(c.ix, (p.x + 2.0) / 4.0) *
                            bernsteinWeight(c.iy, (p.y + 2.0) / 4.0) *
                            bernsteinWeight(c.iz, (p.z + 2.0) / 4.0);
            EXPECT_TRUE(
                nearVec(deformedOnGpu(p), add(p, scale(c.delta, weight)), PositionTolerance));
        }
    }
}

// The deformed normal is perpendicular to the deformed surface: to finite
// differences of the CPU deformation along two surface tangents, on both
// models, and keeps the outward side.
TEST(Deformations, KeepNormalsPerpendicularToTheSurface)
{
    const Deformation cases[] = {
        makeDeformation(KindTaper, 0.9, -0.6),
        makeDeformation(KindTwist, Pi / 2.0, 0.0),
        makeDeformation(KindBend, 0.45, 0.8),
        makeLatticeDeformation(latticeWithMove(22, {1.0, -2.0, 1.5})),
    };
    const double h = 1.0e-4;
    for (const Deformation& d : cases) {
        ASSERT_TRUE(useDeformation(d));
        for (const SurfacePoint& p : modelPoints()) {
            SCOPED_TRACE(describe(d, p.position));
            ProbeResult r = probeAt(p.position, p.normal, toEye(deformPoint(d, p.position)));
            if (!r.landed)
                continue;
            Vec3 tangents[2];
            Vec3 restTangents[2] = {p.tangentA, p.tangentB};
            for (int i = 0; i < 2; ++i) {
                Vec3 step = scale(restTangents[i], h);
                tangents[i] = normalToEye(scale(sub(deformPoint(d, add(p.position, step)),
                                                    deformPoint(d, sub(p.position, step))),
                                                0.5 / h));
                // normalToEye is a rotation, so it carries tangents too.
                EXPECT_NEAR(dot(normalized(r.eyeNormal), normalized(tangents[i])), 0.0,
                            NormalTolerance)
                    << "tangent " << i;
            }
            double restSide = dot(p.normal, cross(p.tangentA, p.tangentB));
            double side = dot(r.eyeNormal, cross(tangents[0], tangents[1]));
            EXPECT_GT(restSide * side, 0.0) << "normal turned inwards";
        }
    }
}
