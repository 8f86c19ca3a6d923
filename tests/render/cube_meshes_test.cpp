// The two cube meshes as sent to OpenGL: batch shape and count, every corner
// against the face table, the corners given as examples, orientation, and the
// two normal functions.
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/cube_meshes.h"
#include "tests/render/render_test_support.h"

namespace {

struct MeshForm {
    const char* name;
    void (*draw)(float);
    int cells;  // per face edge
    GLenum primitive;
    std::vector<std::string> shape;  // the calls of one batch, in order
    std::vector<int> corners;        // which cell corner each vertex is
};

const MeshForm Solid = {"solid",
                        drawSolidCube,
                        30,
                        GL_TRIANGLES,
                        {"glNormal3f", "glVertex3f", "glVertex3f", "glVertex3f", "glNormal3f",
                         "glVertex3f", "glVertex3f", "glVertex3f"},
                        {0, 1, 3, 1, 2, 3}};
const MeshForm Wire = {
    "wire",
    drawWireCube,
    15,
    GL_LINE_STRIP,
    {"glNormal3f", "glVertex3f", "glVertex3f", "glVertex3f", "glVertex3f", "glVertex3f"},
    {0, 1, 2, 3, 0}};

std::vector<Batch> drawnBatches(const MeshForm& form, float edge)
{
    return batchesOf(recordCalls([&] { form.draw(edge); }));
}

// One row of the face table: fixed coordinate, outer and inner axes with
// their directions, outward normal.
struct FaceRow {
    int fixedAxis;
    float fixedSign;
    int outerAxis;
    bool outerRises;
    int innerAxis;
    bool innerRises;
    Point3 normal;
};

const FaceRow FaceTable[6] = {
    {2, 1.0f, 0, true, 1, true, {0.0f, 0.0f, 1.0f}},
    {0, 1.0f, 2, false, 1, true, {1.0f, 0.0f, 0.0f}},
    {2, -1.0f, 0, false, 1, true, {0.0f, 0.0f, -1.0f}},
    {0, -1.0f, 2, true, 1, true, {-1.0f, 0.0f, 0.0f}},
    {1, 1.0f, 0, true, 2, false, {0.0f, 1.0f, 0.0f}},
    {1, -1.0f, 0, true, 2, true, {0.0f, -1.0f, 0.0f}},
};

float& axisOf(Point3& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

Point3 expectedCorner(const FaceRow& face, float edge, int cells, int outerLine, int innerLine)
{
    const float h = edge / 2.0f;
    const float s = edge / static_cast<float>(cells);
    Point3 p = {0.0f, 0.0f, 0.0f};
    axisOf(p, face.fixedAxis) = face.fixedSign * h;
    const float outerOffset = static_cast<float>(outerLine) * s;
    const float innerOffset = static_cast<float>(innerLine) * s;
    axisOf(p, face.outerAxis) = face.outerRises ? -h + outerOffset : h - outerOffset;
    axisOf(p, face.innerAxis) = face.innerRises ? -h + innerOffset : h - innerOffset;
    return p;
}

double dot(const Point3& a, const Point3& b)
{
    return double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
}

Point3 minus(const Point3& a, const Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Point3 cross(const Point3& a, const Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Point3 centroid(const std::vector<Point3>& points)
{
    double x = 0, y = 0, z = 0;
    for (const Point3& p : points) {
        x += p.x;
        y += p.y;
        z += p.z;
    }
    const double n = static_cast<double>(points.size());
    return {float(x / n), float(y / n), float(z / n)};
}

void expectNear(const Point3& actual, const Point3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6) << actual << " vs " << expected;
    EXPECT_NEAR(actual.y, expected.y, 1e-6) << actual << " vs " << expected;
    EXPECT_NEAR(actual.z, expected.z, 1e-6) << actual << " vs " << expected;
}

class CubeMeshForms : public ::testing::TestWithParam<MeshForm> {};

TEST_P(CubeMeshForms, SendsOneBatchOfFixedShapePerCellAndNothingElse)
{
    const MeshForm& form = GetParam();
    const std::vector<Batch> batches = drawnBatches(form, 2.4f);
    ASSERT_EQ(batches.size(), size_t(6 * form.cells * form.cells));
    for (size_t n = 0; n < batches.size(); ++n) {
        ASSERT_EQ(batches[n].mode, double(form.primitive)) << "batch " << n;
        ASSERT_EQ(batches[n].names, form.shape) << "batch " << n;
    }
}

// Every corner of every batch, exactly as the grid lines give it, on every
// face in table order; checked at several edge lengths.
TEST_P(CubeMeshForms, EveryBatchIsItsCellOfTheFaceTableExactly)
{
    const MeshForm& form = GetParam();
    for (float edge : {2.4f, 1.0f, 0.3f, 7.5f}) {
        const std::vector<Batch> batches = drawnBatches(form, edge);
        const int perFace = form.cells * form.cells;
        ASSERT_EQ(batches.size(), size_t(6 * perFace));
        for (size_t n = 0; n < batches.size(); ++n) {
            const FaceRow& face = FaceTable[n / perFace];
            const int a = static_cast<int>(n % perFace) / form.cells;
            const int b = static_cast<int>(n % perFace) % form.cells;
            const Point3 cell[4] = {expectedCorner(face, edge, form.cells, a, b),
                                    expectedCorner(face, edge, form.cells, a + 1, b),
                                    expectedCorner(face, edge, form.cells, a + 1, b + 1),
                                    expectedCorner(face, edge, form.cells, a, b + 1)};
            std::vector<Point3> expected;
            for (int corner : form.corners) {
                expected.push_back(cell[corner]);
            }
            ASSERT_EQ(batches[n].vertices, expected) << "edge " << edge << ", batch " << n;
            for (const Point3& normal : batches[n].normals) {
                ASSERT_EQ(normal, face.normal) << "edge " << edge << ", batch " << n;
            }
        }
    }
}

// Worked out from the geometry alone: each triangle or outline turns
// counter-clockwise seen from outside, and each normal is a unit vector that
// points away from the origin.
TEST_P(CubeMeshForms, EveryPrimitiveFacesOutward)
{
    const MeshForm& form = GetParam();
    const std::vector<Batch> batches = drawnBatches(form, 2.4f);
    ASSERT_FALSE(batches.empty());
    for (size_t n = 0; n < batches.size(); ++n) {
        const std::vector<Point3>& v = batches[n].vertices;
        const Point3 outward = centroid(v);
        for (const Point3& normal : batches[n].normals) {
            EXPECT_NEAR(dot(normal, normal), 1.0, 1e-6) << "batch " << n;
            EXPECT_GT(dot(normal, outward), 0.0) << "batch " << n;
        }
        if (form.primitive == GL_TRIANGLES) {
            ASSERT_EQ(v.size(), 6u);
            for (int t = 0; t < 2; ++t) {
                const Point3 turn =
                    cross(minus(v[3 * t + 1], v[3 * t]), minus(v[3 * t + 2], v[3 * t]));
                EXPECT_GT(dot(turn, outward), 0.0) << "batch " << n << ", triangle " << t;
            }
        } else {
            ASSERT_EQ(v.size(), 5u);
            EXPECT_EQ(v[4], v[0]) << "batch " << n << " is not closed";
            // Twice the signed area of the outline, by Newell's method.
            Point3 area = {0.0f, 0.0f, 0.0f};
            for (int i = 0; i < 4; ++i) {
                const Point3 c = cross(v[i], v[i + 1]);
                area = {area.x + c.x, area.y + c.y, area.z + c.z};
            }
            EXPECT_GT(dot(area, outward), 0.0) << "batch " << n;
        }
    }
}

TEST_P(CubeMeshForms, DrawsNothingWithoutAPositiveEdgeLength)
{
    const MeshForm& form = GetParam();
    for (float edge : {0.0f, -0.0f, -2.4f, std::numeric_limits<float>::quiet_NaN()}) {
        EXPECT_TRUE(recordCalls([&] { form.draw(edge); }).empty()) << "edge " << edge;
    }
}

INSTANTIATE_TEST_SUITE_P(BothMeshes, CubeMeshForms, ::testing::Values(Solid, Wire),
                         [](const ::testing::TestParamInfo<MeshForm>& meshInfo) {
                             return std::string(meshInfo.param.name);
                         });

// The corners worked out by hand for edge 2.4 (step 0.08 solid, 0.16 wire).
struct ListedVertex {
    const MeshForm* form;
    size_t batch;   // counted from 0
    size_t vertex;  // counted from 0 within the batch
    Point3 expected;
};

TEST(CubeMeshCorners, MatchTheHandWorkedExamples)
{
    const size_t lastSolid = 6 * 900 - 1;
    const size_t lastWire = 6 * 225 - 1;
    const ListedVertex listed[] = {
        // First batch: two triangles on the +z face.
        {&Solid, 0, 0, {-1.2f, -1.2f, 1.2f}},
        {&Solid, 0, 1, {-1.12f, -1.2f, 1.2f}},
        {&Solid, 0, 2, {-1.2f, -1.12f, 1.2f}},
        {&Solid, 0, 3, {-1.12f, -1.2f, 1.2f}},
        {&Solid, 0, 4, {-1.12f, -1.12f, 1.2f}},
        {&Solid, 0, 5, {-1.2f, -1.12f, 1.2f}},
        // Second batch one step along y, batch 31 one step along x.
        {&Solid, 1, 0, {-1.2f, -1.12f, 1.2f}},
        {&Solid, 30, 0, {-1.12f, -1.2f, 1.2f}},
        // Batch 901 opens the +x face, running down z.
        {&Solid, 900, 0, {1.2f, -1.2f, 1.2f}},
        {&Solid, 900, 1, {1.2f, -1.2f, 1.12f}},
        // Wire batch 226 opens the +x face.
        {&Wire, 225, 0, {1.2f, -1.2f, 1.2f}},
        {&Wire, 225, 1, {1.2f, -1.2f, 1.04f}},
        {&Wire, 225, 2, {1.2f, -1.04f, 1.04f}},
        {&Wire, 225, 3, {1.2f, -1.04f, 1.2f}},
        {&Wire, 225, 4, {1.2f, -1.2f, 1.2f}},
        // The last batch of either mesh reaches the corner (h, -h, h).
        {&Solid, lastSolid, 4, {1.2f, -1.2f, 1.2f}},
        {&Wire, lastWire, 2, {1.2f, -1.2f, 1.2f}},
    };
    const std::vector<Batch> solid = drawnBatches(Solid, 2.4f);
    const std::vector<Batch> wire = drawnBatches(Wire, 2.4f);
    for (const ListedVertex& item : listed) {
        const std::vector<Batch>& batches = item.form == &Solid ? solid : wire;
        ASSERT_LT(item.batch, batches.size());
        ASSERT_LT(item.vertex, batches[item.batch].vertices.size());
        SCOPED_TRACE(std::string(item.form->name) + " batch " + std::to_string(item.batch + 1));
        expectNear(batches[item.batch].vertices[item.vertex], item.expected);
    }
    EXPECT_EQ(solid[0].normals, (std::vector<Point3>{{0, 0, 1}, {0, 0, 1}}));
    EXPECT_EQ(wire[225].normals, (std::vector<Point3>{{1, 0, 0}}));
    EXPECT_EQ(solid[lastSolid].normals, (std::vector<Point3>{{0, -1, 0}, {0, -1, 0}}));
    EXPECT_EQ(wire[lastWire].normals, (std::vector<Point3>{{0, -1, 0}}));
}

struct NormalCase {
    const char* what;
    Point3 c0, c1, c2, c3;
    Point3 triangle;  // of c0, c1, c2
    Point3 quad;      // of c0 .. c3
};

TEST(CubeNormals, AreUnitCrossProductsOfEdgesAndOfDiagonals)
{
    const float r2 = 1.0f / std::sqrt(2.0f);
    const float r6 = 1.0f / std::sqrt(6.0f);
    const NormalCase cases[] = {
        {"unit square in z = 0", {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}},
        {"clockwise square", {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, -1}},
        {"long thin cell",
         {0, 0, 5},
         {0, 0, -5},
         {0, 0.001f, -5},
         {0, 0.001f, 5},
         {1, 0, 0},
         {1, 0, 0}},
        // Out of plane: the diagonals give another normal than the first triangle.
        {"bent quad", {0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}, {0, -r2, r2}, {-r6, -r6, 2 * r6}},
    };
    for (const NormalCase& c : cases) {
        SCOPED_TRACE(c.what);
        Point3 normal = {9, 9, 9};
        triangleNormal(c.c0, c.c1, c.c2, &normal);
        EXPECT_FLOAT_EQ(normal.x, c.triangle.x);
        EXPECT_FLOAT_EQ(normal.y, c.triangle.y);
        EXPECT_FLOAT_EQ(normal.z, c.triangle.z);
        normal = {9, 9, 9};
        quadNormal(c.c0, c.c1, c.c2, c.c3, &normal);
        EXPECT_FLOAT_EQ(normal.x, c.quad.x);
        EXPECT_FLOAT_EQ(normal.y, c.quad.y);
        EXPECT_FLOAT_EQ(normal.z, c.quad.z);
    }
}

}  // namespace
