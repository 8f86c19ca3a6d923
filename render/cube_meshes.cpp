// The subdivided cube: six faces, each a grid of cells sent one batch per
// cell in immediate mode, so that the deformation shaders have evenly spread
// vertices to move.
#include <GL/glew.h>

#include "render/cube_meshes.h"

#include <cmath>

namespace {

// One face of the cube. The outer axis crossed with the inner axis gives the
// outward normal, which makes every cell counter-clockwise from outside.
struct CubeFace {
    int fixedAxis;    // 0 x, 1 y, 2 z
    float fixedSign;  // +1: the face lies at +h; -1: at -h
    int outerAxis;
    bool outerRises;  // rises from -h, or falls from +h
    int innerAxis;
    bool innerRises;
};

// Drawing order: +z, +x, -z, -x, +y, -y.
constexpr CubeFace CubeFaces[CubeFaceCount] = {
    {2, 1.0f, 0, true, 1, true},  {0, 1.0f, 2, false, 1, true}, {2, -1.0f, 0, false, 1, true},
    {0, -1.0f, 2, true, 1, true}, {1, 1.0f, 0, true, 2, false}, {1, -1.0f, 0, true, 2, true},
};

// Grid line k, from its index by one multiplication so that no rounding
// error builds up along the face.
float gridLine(int k, bool rises, float half, float step)
{
    const float offset = static_cast<float>(k) * step;
    return rises ? -half + offset : half - offset;
}

void setAxis(Point3* p, int axis, float value)
{
    if (axis == 0) {
        p->x = value;
    } else if (axis == 1) {
        p->y = value;
    } else {
        p->z = value;
    }
}

Point3 facePoint(const CubeFace& face, float half, float outer, float inner)
{
    Point3 p = {0.0f, 0.0f, 0.0f};
    setAxis(&p, face.fixedAxis, face.fixedSign * half);
    setAxis(&p, face.outerAxis, outer);
    setAxis(&p, face.innerAxis, inner);
    return p;
}

// Corners C0 (o0, i0), C1 (o1, i0), C2 (o1, i1), C3 (o0, i1) of cell (a, b).
void cellCorners(const CubeFace& face, int a, int b, float half, float step, Point3 corners[4])
{
    const float o0 = gridLine(a, face.outerRises, half, step);
    const float o1 = gridLine(a + 1, face.outerRises, half, step);
    const float i0 = gridLine(b, face.innerRises, half, step);
    const float i1 = gridLine(b + 1, face.innerRises, half, step);
    corners[0] = facePoint(face, half, o0, i0);
    corners[1] = facePoint(face, half, o1, i0);
    corners[2] = facePoint(face, half, o1, i1);
    corners[3] = facePoint(face, half, o0, i1);
}

void crossUnit(float ux, float uy, float uz, float vx, float vy, float vz, Point3* normal)
{
    const float cx = uy * vz - uz * vy;
    const float cy = uz * vx - ux * vz;
    const float cz = ux * vy - uy * vx;
    const float squared = cx * cx + cy * cy + cz * cz;
    const float length = std::sqrt(squared);
    normal->x = cx / length;
    normal->y = cy / length;
    normal->z = cz / length;
}

void sendNormal(const Point3& n)
{
    glNormal3f(n.x, n.y, n.z);
}
void sendVertex(const Point3& p)
{
    glVertex3f(p.x, p.y, p.z);
}

}  // namespace

void cubeCellCorners(int face, int a, int b, float half, float step, Point3 corners[4])
{
    cellCorners(CubeFaces[face], a, b, half, step, corners);
}

void triangleNormal(const Point3& p0, const Point3& p1, const Point3& p2, Point3* normal)
{
    crossUnit(p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, p2.x - p0.x, p2.y - p0.y, p2.z - p0.z, normal);
}

void quadNormal(const Point3& c0, const Point3& c1, const Point3& c2, const Point3& c3,
                Point3* normal)
{
    crossUnit(c2.x - c0.x, c2.y - c0.y, c2.z - c0.z, c3.x - c1.x, c3.y - c1.y, c3.z - c1.z, normal);
}

void drawSolidCube(float edgeLength)
{
    // A cube without extent has no cells; the negated test also turns away NaN.
    if (!(edgeLength > 0.0f)) {
        return;
    }
    const float half = edgeLength / 2.0f;
    const float step = edgeLength / static_cast<float>(SolidCubeCells);
    for (const CubeFace& face : CubeFaces) {
        for (int a = 0; a < SolidCubeCells; ++a) {
            for (int b = 0; b < SolidCubeCells; ++b) {
                Point3 c[4];
                cellCorners(face, a, b, half, step, c);
                Point3 normal;
                glBegin(GL_TRIANGLES);
                triangleNormal(c[0], c[1], c[3], &normal);
                sendNormal(normal);
                sendVertex(c[0]);
                sendVertex(c[1]);
                sendVertex(c[3]);
                triangleNormal(c[1], c[2], c[3], &normal);
                sendNormal(normal);
                sendVertex(c[1]);
                sendVertex(c[2]);
                sendVertex(c[3]);
                glEnd();
            }
        }
    }
}

void drawWireCube(float edgeLength)
{
    if (!(edgeLength > 0.0f)) {
        return;
    }
    const float half = edgeLength / 2.0f;
    const float step = edgeLength / static_cast<float>(WireCubeCells);
    for (const CubeFace& face : CubeFaces) {
        for (int a = 0; a < WireCubeCells; ++a) {
            for (int b = 0; b < WireCubeCells; ++b) {
                Point3 c[4];
                cellCorners(face, a, b, half, step, c);
                Point3 normal;
                quadNormal(c[0], c[1], c[2], c[3], &normal);
                glBegin(GL_LINE_STRIP);
                sendNormal(normal);
                sendVertex(c[0]);
                sendVertex(c[1]);
                sendVertex(c[2]);
                sendVertex(c[3]);
                sendVertex(c[0]);
                glEnd();
            }
        }
    }
}
