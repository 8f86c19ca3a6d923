/*
 * Builds a torus and a cube, each solid and as wires, in static vertex buffers and draws the one
 * that the scene state selects. buildFloorModels must run once with a current OpenGL context
 * before drawFloorModel is used for a frame. Each builder computes vertices on the CPU, uploads
 * them and records the runs to draw; drawFloor then needs just the buffer names and those runs.
 * The tori share vertices through an index buffer, while the cubes repeat theirs, because
 * neighbouring cells carry separate normals.
 */
#include <GL/glew.h>

#include "tools/bench/floor/floor_models.h"

#include <cmath>
#include <cstddef>
#include <vector>

#include "render/cube_meshes.h"
#include "render/frame_rendering.h"
#include "scene/scene_state.h"

namespace {

// Position and normal are interleaved; drawFloor passes this struct's size as the stride and the
// offset of normal to OpenGL, so both members must remain three floats.
struct FloorVertex {
    Point3 position;
    Point3 normal;
};

// One model in the buffers: its vertices, and either index runs (first
// index, count) drawn with glDrawElements or vertex runs with
// glMultiDrawArrays.
struct FloorModel {
    GLenum primitive = GL_TRIANGLES;
    GLuint vertexBuffer = 0;
    // Zero means there are no indices, and makes drawFloor take the glMultiDrawArrays path.
    GLuint indexBuffer = 0;
    // firsts and counts run in parallel, one entry per run. A first counts indices or vertices,
    // not bytes.
    std::vector<GLint> firsts;
    std::vector<GLsizei> counts;
};

struct FloorModels {
    FloorModel solidTorus;
    FloorModel wireTorus;
    FloorModel solidCube;
    FloorModel wireCube;
};
FloorModels floorModels;

GLuint staticBuffer(GLenum target, const void* data, size_t bytes)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(target, buffer);
    // OpenGL copies the data here, so the caller's vector can be freed afterwards.
    glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    glBindBuffer(target, 0);
    return buffer;
}

void storeVertices(FloorModel* model, const std::vector<FloorVertex>& vertices)
{
    model->vertexBuffer =
        staticBuffer(GL_ARRAY_BUFFER, vertices.data(), vertices.size() * sizeof(FloorVertex));
}

// The toolkit's torus: `rings` rings around the z axis of `sides` vertices
// each, ring j at angle 2 pi j / rings, side i at angle -2 pi i / sides.
std::vector<FloorVertex> torusVertices(int sides, int rings)
{
    std::vector<FloorVertex> vertices;
    vertices.reserve(static_cast<size_t>(sides) * static_cast<size_t>(rings));
    for (int j = 0; j < rings; ++j) {
        const double psi = 2.0 * CameraPi * j / rings;
        for (int i = 0; i < sides; ++i) {
            // The minus sign sets the direction around the tube, and with it the winding of the
            // strips built from these vertices.
            const double phi = -2.0 * CameraPi * i / sides;
            // Distance of the vertex from the z axis, largest at phi = 0. TorusOuterRadius is the
            // radius of the tube's centre line.
            const double reach = TorusOuterRadius + std::cos(phi) * TorusInnerRadius;
            FloorVertex v;
            v.position = {static_cast<float>(std::cos(psi) * reach),
                          static_cast<float>(std::sin(psi) * reach),
                          static_cast<float>(std::sin(phi) * TorusInnerRadius)};
            // Already of unit length, since it depends on the two angles and not on the radii.
            v.normal = {static_cast<float>(std::cos(psi) * std::cos(phi)),
                        static_cast<float>(std::sin(psi) * std::cos(phi)),
                        static_cast<float>(std::sin(phi))};
            vertices.push_back(v);
        }
    }
    return vertices;
}

void buildSolidTorus(FloorModel* model)
{
    const int n = SolidTorusDivisions;
    storeVertices(model, torusVertices(n, n));
    // One strip per side, closed by repeating its first pair.
    std::vector<GLuint> indices;
    for (int i = 0; i < n; ++i) {
        // The last side is joined to side 0 of the same ring: with n = 4 and i = 3, next is -3, so
        // vertex 3 pairs with vertex 0.
        const int next = i == n - 1 ? -i : 1;
        model->firsts.push_back(static_cast<GLint>(indices.size()));
        // Runs one step past the last ring, where j % n returns to ring 0. With n = 4 a strip has
        // 10 indices and makes 8 triangles.
        for (int j = 0; j <= n; ++j) {
            // Ring times n plus side, the order in which torusVertices stores them.
            const int offset = (j % n) * n + i;
            indices.push_back(static_cast<GLuint>(offset));
            indices.push_back(static_cast<GLuint>(offset + next));
        }
        model->counts.push_back(2 * (n + 1));
    }
    model->primitive = GL_TRIANGLE_STRIP;
    model->indexBuffer =
        staticBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(GLuint));
}

void buildWireTorus(FloorModel* model)
{
    const int n = WireTorusDivisions;
    storeVertices(model, torusVertices(n, n));
    // A loop around every ring, then a loop along every side.
    std::vector<GLuint> indices;
    for (int pass = 0; pass < 2; ++pass) {
        for (int a = 0; a < n; ++a) {
            model->firsts.push_back(static_cast<GLint>(indices.size()));
            for (int b = 0; b < n; ++b) {
                // With n = 4 and a = 1, the first pass gives 4, 5, 6, 7 (one ring) and the second
                // 1, 5, 9, 13 (one side). GL_LINE_LOOP closes each run, so the first index is not
                // repeated.
                indices.push_back(static_cast<GLuint>(pass == 0 ? a * n + b : b * n + a));
            }
            model->counts.push_back(n);
        }
    }
    model->primitive = GL_LINE_LOOP;
    model->indexBuffer =
        staticBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.data(), indices.size() * sizeof(GLuint));
}

void buildSolidCube(FloorModel* model)
{
    const float half = CubeEdgeLength / 2.0f;
    const float step = CubeEdgeLength / static_cast<float>(SolidCubeCells);
    std::vector<FloorVertex> vertices;
    for (int face = 0; face < CubeFaceCount; ++face) {
        for (int a = 0; a < SolidCubeCells; ++a) {
            for (int b = 0; b < SolidCubeCells; ++b) {
                Point3 c[4];
                cubeCellCorners(face, a, b, half, step, c);
                Point3 normal;
                // The cell is split along the diagonal from c[1] to c[3], and each half gets the
                // normal of its own triangle.
                triangleNormal(c[0], c[1], c[3], &normal);
                vertices.insert(vertices.end(), {{c[0], normal}, {c[1], normal}, {c[3], normal}});
                triangleNormal(c[1], c[2], c[3], &normal);
                vertices.insert(vertices.end(), {{c[1], normal}, {c[2], normal}, {c[3], normal}});
            }
        }
    }
    storeVertices(model, vertices);
    model->primitive = GL_TRIANGLES;
    // Separate triangles need no breaks between them, so one run covers the whole cube.
    model->firsts.push_back(0);
    model->counts.push_back(static_cast<GLsizei>(vertices.size()));
}

void buildWireCube(FloorModel* model)
{
    const float half = CubeEdgeLength / 2.0f;
    const float step = CubeEdgeLength / static_cast<float>(WireCubeCells);
    std::vector<FloorVertex> vertices;
    for (int face = 0; face < CubeFaceCount; ++face) {
        for (int a = 0; a < WireCubeCells; ++a) {
            for (int b = 0; b < WireCubeCells; ++b) {
                Point3 c[4];
                cubeCellCorners(face, a, b, half, step, c);
                Point3 normal;
                quadNormal(c[0], c[1], c[2], c[3], &normal);
                // Taken before the insert, so it is the index of this cell's first vertex: 0, 5,
                // 10 and so on.
                model->firsts.push_back(static_cast<GLint>(vertices.size()));
                // The first corner is repeated because a line strip, unlike a loop, does not close
                // itself.
                vertices.insert(vertices.end(), {{c[0], normal},
                                                 {c[1], normal},
                                                 {c[2], normal},
                                                 {c[3], normal},
                                                 {c[0], normal}});
                model->counts.push_back(5);
            }
        }
    }
    storeVertices(model, vertices);
    model->primitive = GL_LINE_STRIP;
}

void drawFloor(const FloorModel& model)
{
    // Must be bound before the pointer calls: they record the bound buffer, and their last
    // argument is then a byte offset into it rather than an address.
    glBindBuffer(GL_ARRAY_BUFFER, model.vertexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(FloorVertex), nullptr);
    glNormalPointer(GL_FLOAT, sizeof(FloorVertex),
                    reinterpret_cast<const void*>(offsetof(FloorVertex, normal)));
    if (model.indexBuffer != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, model.indexBuffer);
        for (size_t k = 0; k < model.firsts.size(); ++k) {
            // The offset is in bytes: a run starting at index 10 begins at byte 40. Each run is a
            // separate call, so that strips and loops do not join.
            glDrawElements(model.primitive, model.counts[k], GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(model.firsts[k] * sizeof(GLuint)));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glMultiDrawArrays(model.primitive, model.firsts.data(), model.counts.data(),
                          static_cast<GLsizei>(model.firsts.size()));
    }
    // The arrays and bindings are reset so that later drawing with client memory or immediate mode
    // does not pick them up.
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace

void buildFloorModels()
{
    // A second call would append the same runs again and replace the buffer names without deleting
    // the old buffers.
    buildSolidTorus(&floorModels.solidTorus);
    buildWireTorus(&floorModels.wireTorus);
    buildSolidCube(&floorModels.solidCube);
    buildWireCube(&floorModels.wireCube);
}

void drawFloorModel()
{
    // The scene is read on each call, so a change of model or style shows in the next frame
    // without rebuilding a buffer.
    if (scene.showTorus) {
        drawFloor(scene.solid ? floorModels.solidTorus : floorModels.wireTorus);
    } else {
        drawFloor(scene.solid ? floorModels.solidCube : floorModels.wireCube);
    }
}
