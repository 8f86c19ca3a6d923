// The bicubic patch of the surface mode, lit through the fixed-function
// pipeline, and the point-and-line overlays of the two control nets.
#include <GL/glew.h>

#include "render/surface_overlays.h"

#include <GL/glu.h>

#include "render/graphics_setup.h"
#include "scene/scene_state.h"

namespace {

constexpr int PatchOrder = 4;
constexpr int KnotCount = 8;
constexpr int PointStride = 3;  // floats from one point to the next
constexpr int RowStride = 12;   // floats from one row of the net to the next
constexpr int WireDivisions = 16;
constexpr float ControlPointSize = 5.0f;

// Four points per row or column of the surface net, four per lattice axis.
constexpr int NetSide = 4;

void sendVertex(const Point3& p)
{
    glVertex3f(p.x, p.y, p.z);
}

void sendLine(const Point3* net, int from, int to)
{
    sendVertex(net[from]);
    sendVertex(net[to]);
}

// Bytes that are not digits give codes far outside 0 ... 999, which can put
// a control point past the camera; GLU's path-length sampling then cuts the
// patch into so many pieces that one frame takes seconds, and every message
// waits for it. Such a net is drawn clamped, coordinate by coordinate, to
// what valid codes reach from its rest position. A net that valid codes can
// make goes to GLU exactly as it is, so its picture is the same.
GLfloat* netForTessellation(GLfloat* clamped)
{
    bool clampedAny = false;
    for (int k = 0; k < SurfacePointCount; ++k) {
        const float rest[CoordinateCount] = {scene.surfaceRest[k].x, scene.surfaceRest[k].y,
                                             scene.surfaceRest[k].z};
        const float current[CoordinateCount] = {
            scene.surfaceCurrent[k].x, scene.surfaceCurrent[k].y, scene.surfaceCurrent[k].z};
        for (int c = 0; c < CoordinateCount; ++c) {
            const float lowest = protocolNetCoordinate(rest[c], LowestValidCode);
            const float highest = protocolNetCoordinate(rest[c], HighestValidCode);
            float value = current[c];
            if (value < lowest) {
                value = lowest;
                clampedAny = true;
            } else if (value > highest) {
                value = highest;
                clampedAny = true;
            }
            clamped[PointStride * k + c] = value;
        }
    }
    return clampedAny ? clamped : &scene.surfaceCurrent[0].x;
}

void setYellow()
{
    glColor3f(1.0f, 1.0f, 0.0f);
}
void setBlue()
{
    glColor3f(0.0f, 0.0f, 1.0f);
}

}  // namespace

void drawSurfaceMode()
{
    glUseProgram(0);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    placePatch();
    drawSurfacePatch();
    if (scene.showControls) {
        drawSurfaceOverlay();
    }
}

void placePatch()
{
    glRotatef(30.0f, 1.0f, 0.0f, 0.0f);
    glScalef(0.5f, 0.5f, 0.5f);
}

void drawSurfacePatch()
{
    GLfloat* net = &scene.surfaceCurrent[0].x;
    if (scene.solid) {
        // One knot vector for both directions: a single bicubic Bezier patch.
        GLfloat knots[KnotCount] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
        GLfloat clamped[SurfacePointCount * CoordinateCount];
        GLfloat* drawn = netForTessellation(clamped);
        gluBeginSurface(nurbsRenderer);
        gluNurbsSurface(nurbsRenderer, KnotCount, knots, KnotCount, knots, RowStride, PointStride,
                        drawn, PatchOrder, PatchOrder, GL_MAP2_VERTEX_3);
        gluEndSurface(nurbsRenderer);
    } else {
        glMap2f(GL_MAP2_VERTEX_3, 0.0f, 1.0f, PointStride, PatchOrder, 0.0f, 1.0f, RowStride,
                PatchOrder, net);
        glMapGrid2f(WireDivisions, 0.0f, 1.0f, WireDivisions, 0.0f, 1.0f);
        glEvalMesh2(GL_LINE, 0, WireDivisions, 0, WireDivisions);
    }
}

void drawSurfaceOverlay()
{
    glPointSize(ControlPointSize);
    glDisable(GL_LIGHTING);

    // Row and column of the mark by truncating division: an index outside
    // 0..15, negative ones included, matches no point of the net.
    const int markRow = scene.selPoint / NetSide;
    const int markColumn = scene.selPoint % NetSide;
    glBegin(GL_POINTS);
    for (int i = 0; i < NetSide; ++i) {
        for (int j = 0; j < NetSide; ++j) {
            if (i == markRow && j == markColumn) {
                setBlue();
            } else {
                setYellow();
            }
            sendVertex(scene.surfaceCurrent[NetSide * i + j]);
        }
    }
    glEnd();

    glBegin(GL_LINES);
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < NetSide; ++i) {
        for (int j = 0; j < NetSide; ++j) {
            const int k = NetSide * i + j;
            if (i < NetSide - 1) {
                sendLine(scene.surfaceCurrent, k, k + NetSide);
            }
            if (j < NetSide - 1) {
                sendLine(scene.surfaceCurrent, k, k + 1);
            }
        }
    }
    glEnd();

    glEnable(GL_LIGHTING);
}

void drawLatticeOverlay()
{
    setYellow();
    glPointSize(ControlPointSize);

    glBegin(GL_POINTS);
    for (int p = 0; p < LatticePointCount; ++p) {
        if (p == scene.selPoint) {
            setBlue();
            sendVertex(scene.latticeCurrent[p]);
            setYellow();
        } else {
            sendVertex(scene.latticeCurrent[p]);
        }
    }
    glEnd();

    constexpr int StepY = NetSide;
    constexpr int StepZ = NetSide * NetSide;
    glColor3f(0.3f, 0.3f, 0.0f);
    glBegin(GL_LINES);
    for (int iz = 0; iz < NetSide; ++iz) {
        for (int iy = 0; iy < NetSide; ++iy) {
            for (int ix = 0; ix < NetSide; ++ix) {
                const int p = StepZ * iz + StepY * iy + ix;
                if (iz < NetSide - 1) {
                    sendLine(scene.latticeCurrent, p, p + StepZ);
                }
                if (iy < NetSide - 1) {
                    sendLine(scene.latticeCurrent, p, p + StepY);
                }
                if (ix < NetSide - 1) {
                    sendLine(scene.latticeCurrent, p, p + 1);
                }
            }
        }
    }
    glEnd();
}
