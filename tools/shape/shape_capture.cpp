/*
 * Runs the viewer's drawing with transform feedback on and rasterization off, and turns the
 * corners read back into a welded mesh. captureShape links the programs for capture, sets the
 * window size and the primitive, makes the buffer and the query, and then has captureOnce draw the
 * scene. The deformation modes reach the feedback through modelDrawer, which points at
 * capturedModel meanwhile, while captureOnce opens it itself for the patch. The file's `capture`
 * object carries the settings between them, since the drawer takes no arguments, so it must be
 * filled in before any drawing.
 */
#include "tools/shape/shape_capture.h"

#include <GL/glew.h>

#include <vector>

#include "protocol/protocol.h"
#include "render/frame_rendering.h"
#include "render/shader_programs.h"
#include "render/surface_overlays.h"
#include "scene/scene_state.h"

namespace {

// Three floats of position and three of normal. weldCorners steps through the corners by a
// constant of its own, so the two must stay equal.
constexpr int FloatsPerCorner = 6;
// Room for the largest model (the solid torus: 20 000 triangles) with some
// to spare; a capture that fills it is taken again with more.
constexpr GLsizeiptr FirstBufferFloats = 1 << 21;

// The order is the order in the buffer: weldCorners takes the first three floats for the position.
// Each program linked for capture must write both names, or its link fails.
const char* const CapturedOutputs[] = {"eyePosition", "eyeNormal"};

// The patch's points and normals as the evaluators give them.
const char* const PassThroughSource = "#version 110\n"
                                      "varying vec3 eyePosition;\n"
                                      "varying vec3 eyeNormal;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    eyePosition = gl_Vertex.xyz;\n"
                                      "    eyeNormal = gl_Normal;\n"
                                      "    gl_Position = ftransform();\n"
                                      "}\n";

struct Capture {
    GLuint buffer = 0;
    GLuint query = 0;
    // Counted in floats, not bytes: 20 000 triangles take 20 000 * 3 * 6 = 360 000 of the first 2
    // 097 152.
    GLsizeiptr floats = FirstBufferFloats;
    // Only GL_TRIANGLES or GL_LINES; it must suit what is drawn, as OpenGL refuses to draw another
    // kind while feedback is active.
    GLenum primitive = GL_TRIANGLES;
};

Capture capture;

// The list of captured outputs takes effect at the next link only, so it is set before
// glLinkProgram, even for a program that was linked before.
void linkForCapture(GLuint program)
{
    glTransformFeedbackVaryings(program, 2, CapturedOutputs, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(program);
}

bool linked(GLuint program)
{
    GLint status = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status == GL_TRUE;
}

// The model drawer of the deformation modes, wrapped in the capture.
void capturedModel()
{
    // OpenGL allows no change of program while feedback is active, so it is opened around the
    // model's drawing alone and not around the whole of drawCurrentMode.
    glBeginTransformFeedback(capture.primitive);
    drawModel();
    glEndTransformFeedback();
}

// Returns 0 with the reason in `*why` on failure. A shader that did not compile makes the link
// fail too, so the link is the one thing checked. No fragment shader is needed, as nothing is
// rasterized.
GLuint passThroughProgram(std::string* why)
{
    const GLuint shader = glCreateShader(GL_VERTEX_SHADER);
    glShaderSource(shader, 1, &PassThroughSource, nullptr);
    glCompileShader(shader);
    const GLuint program = glCreateProgram();
    glAttachShader(program, shader);
    linkForCapture(program);
    if (!linked(program)) {
        *why = "the patch's capture program did not link";
        return 0;
    }
    return program;
}

// One pass of the scene's drawing into the capture buffer; the corners
// captured, or -1 when the buffer was too small.
long captureOnce(GLuint patchProgram)
{
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, capture.buffer);
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, capture.floats * sizeof(GLfloat), nullptr,
                 GL_STREAM_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, capture.buffer);
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, capture.query);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (scene.mode == ModeSurface) {
        // As the viewer's frame: its camera, then the patch's tilt.
        glLoadIdentity();
        placeCamera();
        placePatch();
        // The program is in use before the feedback begins, because its outputs are what gets
        // recorded. It passes on gl_Vertex untouched, so the camera and the tilt do not enter the
        // captured points.
        glUseProgram(patchProgram);
        glBeginTransformFeedback(capture.primitive);
        drawSurfacePatch();
        glEndTransformFeedback();
        glUseProgram(0);
    } else {
        // The model in its own coordinates, drawn as the viewer's frame
        // draws it.
        glMatrixMode(GL_PROJECTION);
        // With both matrices the identity, no view is mixed into the eye-space outputs.
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        drawCurrentMode();
        glUseProgram(0);
    }
    glEndQuery(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
    glDisable(GL_RASTERIZER_DISCARD);
    GLuint primitives = 0;
    // Asking for the result waits until OpenGL has finished the pass.
    glGetQueryObjectuiv(capture.query, GL_QUERY_RESULT, &primitives);
    // Feedback writes strips and fans out as separate primitives, so each has its full corners:
    // 100 triangles are 300 corners, 100 segments are 200.
    const long corners = static_cast<long>(primitives) * (capture.primitive == GL_LINES ? 2 : 3);
    if (corners * FloatsPerCorner >= capture.floats) {
        return -1;
    }
    return corners;
}

}  // namespace

bool captureShape(int width, int height, ShapeMesh* mesh, std::string* why)
{
    // The test relies on the drawable modes lying together in number, from ModeTaper to ModeFfd.
    if (scene.mode < ModeTaper || scene.mode > ModeFfd) {
        *why = "mode " + std::to_string(scene.mode) + " draws nothing";
        return false;
    }
    if (!GLEW_VERSION_3_0) {
        *why = "this OpenGL has no transform feedback (OpenGL 3.0), which the shape is read "
               "back through";
        return false;
    }
    const GLuint programs[] = {shaderPrograms.ffdProgram, shaderPrograms.taperProgram,
                               shaderPrograms.twistProgram, shaderPrograms.bendProgram};
    for (GLuint program : programs) {
        linkForCapture(program);
        if (!linked(program)) {
            *why = "a deformation program did not link for its capture";
            return false;
        }
    }
    // Linking again may move the uniforms and resets their values, so the locations are looked up
    // afresh before anything is drawn.
    findUniformLocations();
    const GLuint patchProgram = passThroughProgram(why);
    if (patchProgram == 0) {
        return false;
    }
    reshapeWindow(width, height);
    capture.primitive = scene.solid ? GL_TRIANGLES : GL_LINES;
    glGenBuffers(1, &capture.buffer);
    glGenQueries(1, &capture.query);
    modelDrawer = capturedModel;
    long corners = captureOnce(patchProgram);
    while (corners < 0) {
        capture.floats *= 4;
        corners = captureOnce(patchProgram);
    }
    std::vector<float> captured(static_cast<size_t>(corners) * FloatsPerCorner);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, capture.buffer);
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0,
                       static_cast<GLsizeiptr>(captured.size() * sizeof(float)), captured.data());
    // The plain drawer is put back, so that later drawing does not open a feedback of its own.
    modelDrawer = drawModel;
    *mesh = weldCorners(captured, capture.primitive == GL_LINES);
    // No corners captured gives an empty mesh, which is told as a failure; `*mesh` has been
    // replaced by then.
    if (mesh->indices.empty()) {
        *why = "the viewer draws no model here";
        return false;
    }
    return true;
}
