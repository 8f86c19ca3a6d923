/*
 * Connects the CPU deformations to the probes: it builds one program per deformation kind, uploads
 * parameters, supplies sample points and compares results. A test first calls useDeformation,
 * which makes the program current and loads the matrices, and then probeAt, which draws with that
 * state. Parameters are rounded to float before either side uses them, so a difference comes from
 * the computation and not from the input. Programs are cached for the whole run and belong to the
 * OpenGL context that was current when they were built.
 */
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <string>

// The rows must stay in the order of DeformKind, because the table is indexed by kind.
const VertexShaderFile VertexShaderFiles[4] = {
    {KindTaper, "barrtaper.vert", {"Taper", "TaperCen"}},
    {KindTwist, "barrtwist.vert", {"TwistAngle", nullptr}},
    {KindBend, "barrbend.vert", {"BendRate", "BendCen"}},
    {KindFfd, "ffd.vert", {"CLpoints", "CoordRange"}},
};

GLuint probeProgram(DeformKind kind)
{
    static GLuint programs[4] = {0, 0, 0, 0};
    static bool tried[4] = {false, false, false, false};
    if (!tried[kind]) {
        // Marked before the build, so that a failing shader is compiled and reported once and
        // later calls just return 0.
        tried[kind] = true;
        std::string log;
        programs[kind] = buildProgram(VertexShaderFiles[kind].file, VaryingsFragmentSource, &log);
        if (!programs[kind])
            std::printf("%s: %s\n", VertexShaderFiles[kind].file, log.c_str());
    }
    return programs[kind];
}

bool useDeformation(const Deformation& d)
{
    GLuint program = probeProgram(d.kind);
    if (!program)
        return false;
    // Must come before the uploads, since glUniform writes to the current program.
    glUseProgram(program);
    loadProbeMatrices();
    const char* const* names = VertexShaderFiles[d.kind].uniforms;
    GLint first = glGetUniformLocation(program, names[0]);
    // A location is -1 when the linked program has no such active uniform. The 0 used for an
    // absent second name passes the check below and is not uploaded.
    GLint second = names[1] ? glGetUniformLocation(program, names[1]) : 0;
    if (first < 0 || second < 0)
        return false;
    if (d.kind == KindFfd) {
        // 64 points of three floats, in the lattice's own order with ix running fastest.
        float points[192];
        for (int i = 0; i < 64; ++i) {
            points[3 * i] = static_cast<float>(d.lattice[i].x);
            points[3 * i + 1] = static_cast<float>(d.lattice[i].y);
            points[3 * i + 2] = static_cast<float>(d.lattice[i].z);
        }
        glUniform3fv(first, 64, points);
        glUniform3f(second, static_cast<float>(d.coordRange.x), static_cast<float>(d.coordRange.y),
                    static_cast<float>(d.coordRange.z));
        return true;
    }
    glUniform1f(first, static_cast<float>(d.amount));
    if (names[1])
        glUniform1f(second, static_cast<float>(d.centre));
    return true;
}

Deformation makeDeformation(DeformKind kind, double amount, double centre)
{
    // The casts make the CPU reference use the shader's value: 0.1 becomes about 0.1000000015 on
    // both sides.
    return {kind,
            static_cast<float>(amount),
            static_cast<float>(centre),
            restLattice(),
            {4.0, 4.0, 4.0}};
}

Deformation makeLatticeDeformation(const Lattice& lattice)
{
    Deformation d{KindFfd, 0.0, 0.0, lattice, {4.0, 4.0, 4.0}};
    // Rounded for the same reason as the parameters in makeDeformation.
    for (Vec3& p : d.lattice)
        p = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
    return d;
}

std::vector<SurfacePoint> torusPoints()
{
    const double tube = 0.3, ring = 1.7;
    // (around the ring, around the tube), radians; the top of the ring
    // (pi/2, 0) is left out.
    const double angles[][2] = {{0.0, 0.0}, {0.7, 1.2}, {1.9, 2.5}, {2.6, 4.0},
                                {3.3, 5.2}, {4.4, 3.1}, {5.6, 0.4}, {4.71, 1.57}};
    std::vector<SurfacePoint> points;
    for (const auto& a : angles) {
        double u = a[0], v = a[1];
        // Distance from the z axis: 2.0 on the outer side (v = 0), 1.4 on the inner side (v = pi).
        // The normal and tangents below are unit vectors, with tangentA x tangentB equal to the
        // normal.
        double radius = ring + tube * std::cos(v);
        points.push_back({{radius * std::cos(u), radius * std::sin(u), tube * std::sin(v)},
                          {std::cos(v) * std::cos(u), std::cos(v) * std::sin(u), std::sin(v)},
                          {-std::sin(u), std::cos(u), 0.0},
                          {-std::sin(v) * std::cos(u), -std::sin(v) * std::sin(u), std::cos(v)}});
    }
    return points;
}

std::vector<SurfacePoint> cubePoints()
{
    // Each position has one coordinate at 1.2 or -1.2, the face it lies on. The tangents are
    // ordered so that their cross product is the outward normal, as on the torus.
    return {
        {{1.2, 0.3, -0.5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{-1.2, -1.1, 0.6}, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0.4, 1.2, 0.9}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{-0.8, -1.2, -0.2}, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{-0.7, -0.2, 1.2}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{1.1, 1.0, -1.2}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
}

std::vector<SurfacePoint> modelPoints()
{
    std::vector<SurfacePoint> points = torusPoints();
    for (const SurfacePoint& p : cubePoints())
        points.push_back(p);
    return points;
}

ProbeResult probeAt(Vec3 position, Vec3 normal, Vec3 expectedEye)
{
    ProbeResult result = probeVertex(position, normal);
    EXPECT_TRUE(result.landed) << "no pixel written for (" << position.x << ", " << position.y
                               << ", " << position.z << ")";
    // 64 pixels over 16 units make 4 pixels per unit, so eye x = 0 is expected at 32.
    double pixel = ProbeSize / (2.0 * ProbeExtent);
    double expectedX = (expectedEye.x + ProbeExtent) * pixel;
    double expectedY = (expectedEye.y + ProbeExtent) * pixel;
    if (result.landed) {
        // The 0.5 takes the pixel's index to its centre; one pixel of slack allows for
        // rasterisation. Without a landed pixel there is no position to compare.
        EXPECT_LE(std::fabs(result.pixelX + 0.5 - expectedX), 1.0) << "gl_Position x";
        EXPECT_LE(std::fabs(result.pixelY + 0.5 - expectedY), 1.0) << "gl_Position y";
    }
    return result;
}

::testing::AssertionResult nearVec(Vec3 actual, Vec3 expected, double tolerance)
{
    // The tolerance is an absolute distance. A NaN in either vector makes the comparison false and
    // so fails.
    double error = length(sub(actual, expected));
    if (error <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") differs from ("
           << expected.x << ", " << expected.y << ", " << expected.z << ") by " << error << " > "
           << tolerance;
}
