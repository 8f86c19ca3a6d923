// Definitions of the OpenGL, GLU and GLUT entry points used by the drawing
// code, each of which only records itself. The test executable links this in
// place of the real libraries, so no window or context is needed.
#include <GL/glew.h>

#include "tests/render/gl_recorder.h"

#include <GL/glu.h>
#include <GL/glut.h>

#include <utility>

std::vector<GlCall> glCalls;

// Numbers are compared exactly and pointers by address alone. Two calls that pass the same array
// are equal even if its contents changed in between, unless the recorder copied the values into
// data.
bool operator==(const GlCall& a, const GlCall& b)
{
    return a.name == b.name && a.args == b.args && a.pointers == b.pointers && a.data == b.data &&
           a.text == b.text;
}

// Prints a call much as it would be written, for example glRotatef(37.5, 0, 1, 0), with copied
// data and text after the bracket. At a stream's default six digits, two unequal calls can look
// the same in a failure message.
std::ostream& operator<<(std::ostream& out, const GlCall& call)
{
    out << call.name << "(";
    const char* separator = "";
    for (double arg : call.args) {
        out << separator << arg;
        separator = ", ";
    }
    for (const void* pointer : call.pointers) {
        out << separator << pointer;
        separator = ", ";
    }
    out << ")";
    if (!call.data.empty()) {
        out << " data";
        for (float value : call.data) {
            out << " " << value;
        }
    }
    if (!call.text.empty()) {
        out << " \"" << call.text << "\"";
    }
    return out;
}

// Swapping with an empty list hands over the calls without copying them and leaves glCalls empty,
// so a second take straight afterwards returns nothing.
std::vector<GlCall> takeGlCalls()
{
    std::vector<GlCall> taken;
    taken.swap(glCalls);
    return taken;
}

// Builds an expected call. The fields left empty count in the comparison, so this form does not
// match a recorded call that carries pointers, data or text.
GlCall glCall(const char* name, std::vector<double> args)
{
    return GlCall{name, std::move(args), {}, {}, {}};
}

// For calls recorded by address, such as glUniform3fv; the pointers are only compared, never
// followed.
GlCall glCall(const char* name, std::vector<double> args, std::vector<const void*> pointers)
{
    return GlCall{name, std::move(args), std::move(pointers), {}, {}};
}

// For calls whose arrays are copied when recorded, such as glMaterialfv and glLightfv.
GlCall glCallWithData(const char* name, std::vector<double> args, std::vector<float> data)
{
    return GlCall{name, std::move(args), {}, std::move(data), {}};
}

// For calls that carry a string, such as glShaderSource and glGetUniformLocation.
GlCall glCallWithText(const char* name, std::vector<double> args, std::string text)
{
    return GlCall{name, std::move(args), {}, {}, std::move(text)};
}

// The answer glewIsSupported gives, whatever version or extension it is asked about. Taking the
// calls does not restore it, so a test that changes it has to set it back.
bool recordedOpenGl2 = true;
// Returned for compile status and link status alike, so the two steps cannot be made to differ.
int recordedBuildStatus = GL_TRUE;

namespace {

void record(const char* name, std::vector<double> args = {}, std::vector<const void*> pointers = {},
            std::vector<float> data = {}, std::string text = {})
{
    glCalls.push_back(
        GlCall{name, std::move(args), std::move(pointers), std::move(data), std::move(text)});
}

// How many floats an fv call of the fixed state reads for its parameter.
size_t valueCount(GLenum parameter)
{
    // Every parameter other than these two is read as four floats, so the caller's array must hold
    // at least that many.
    return parameter == GL_SHININESS || parameter == GL_LIGHT_MODEL_TWO_SIDE ? 1 : 4;
}

// Names are handed out in order of creation and these counters are never reset. They agree with
// the constants in recorded only for the first set-up in the process, and only if it creates
// programs and looks up uniforms in the expected order, starting with the free-form program.
GLuint nextShader = recorded::FirstShader;
GLuint nextProgram = recorded::FfdProgram;
GLint nextLocation = recorded::LocCLpoints;

void GLAPIENTRY recordUseProgram(GLuint program)
{
    record("glUseProgram", {double(program)});
}

void GLAPIENTRY recordUniform1f(GLint location, GLfloat v0)
{
    record("glUniform1f", {double(location), v0});
}

void GLAPIENTRY recordUniform3f(GLint location, GLfloat v0, GLfloat v1, GLfloat v2)
{
    record("glUniform3f", {double(location), v0, v1, v2});
}

// Keeps the address but not the values, so a test can tell which array was sent, but not what it
// held at the time. The count is in vectors of three floats.
void GLAPIENTRY recordUniform3fv(GLint location, GLsizei count, const GLfloat* value)
{
    record("glUniform3fv", {double(location), double(count)}, {value});
}

GLuint GLAPIENTRY recordCreateShader(GLenum type)
{
    record("glCreateShader", {double(type)});
    // Returns the current number and then advances: FirstShader for the first call, FirstShader +
    // 1 for the second.
    return nextShader++;
}

// Each source is copied whole: one string, and no lengths, so up to its NUL.
void GLAPIENTRY recordShaderSource(GLuint shader, GLsizei count, const GLchar* const* strings,
                                   const GLint* lengths)
{
    // Pieces are joined in order, so two strings "a" and "b" are recorded as the text "ab" with a
    // count of 2.
    std::string text;
    for (GLsizei i = 0; i < count; ++i) {
        text += strings[i];
    }
    // The lengths array is reduced to a flag, 0 for null and 1 otherwise, so a test can check that
    // null was passed.
    record("glShaderSource", {double(shader), double(count), lengths == nullptr ? 0.0 : 1.0}, {},
           {}, text);
}

void GLAPIENTRY recordCompileShader(GLuint shader)
{
    record("glCompileShader", {double(shader)});
}

// Any query other than the compile status is answered with 0.
void GLAPIENTRY recordGetShaderiv(GLuint shader, GLenum parameter, GLint* value)
{
    record("glGetShaderiv", {double(shader), double(parameter)});
    *value = parameter == GL_COMPILE_STATUS ? recordedBuildStatus : 0;
}

GLuint GLAPIENTRY recordCreateProgram()
{
    record("glCreateProgram");
    return nextProgram++;
}

void GLAPIENTRY recordAttachShader(GLuint program, GLuint shader)
{
    record("glAttachShader", {double(program), double(shader)});
}

void GLAPIENTRY recordLinkProgram(GLuint program)
{
    record("glLinkProgram", {double(program)});
}

// Works like the shader query, but answers from the shared build status only when asked for the
// link status.
void GLAPIENTRY recordGetProgramiv(GLuint program, GLenum parameter, GLint* value)
{
    record("glGetProgramiv", {double(program), double(parameter)});
    *value = parameter == GL_LINK_STATUS ? recordedBuildStatus : 0;
}

// No log is ever asked for while every status is success.
void GLAPIENTRY recordGetInfoLog(GLuint object, GLsizei maxLength, GLsizei* length, GLchar* log)
{
    // One function stands in for both the shader and the program log, whose signatures match, so
    // the recorded name is a shared one that is not a real entry point.
    record("glGetInfoLog", {double(object), double(maxLength)});
    // OpenGL lets the caller pass null when the length is not wanted.
    if (length != nullptr) {
        *length = 0;
    }
    // With a size of zero there is no room even for the terminator, so log is left untouched.
    if (maxLength > 0) {
        log[0] = '\0';
    }
}

GLint GLAPIENTRY recordGetUniformLocation(GLuint program, const GLchar* name)
{
    record("glGetUniformLocation", {double(program)}, {}, {}, name);
    // The number depends on the order of the lookups, not on the name: asking twice for one name
    // gives two locations. The name is recorded as text so that a test can check it.
    return nextLocation++;
}

}  // namespace

PFNGLUSEPROGRAMPROC __glewUseProgram = recordUseProgram;
PFNGLUNIFORM1FPROC __glewUniform1f = recordUniform1f;
PFNGLUNIFORM3FPROC __glewUniform3f = recordUniform3f;
PFNGLUNIFORM3FVPROC __glewUniform3fv = recordUniform3fv;
PFNGLCREATESHADERPROC __glewCreateShader = recordCreateShader;
PFNGLSHADERSOURCEPROC __glewShaderSource = recordShaderSource;
PFNGLCOMPILESHADERPROC __glewCompileShader = recordCompileShader;
PFNGLGETSHADERIVPROC __glewGetShaderiv = recordGetShaderiv;
PFNGLCREATEPROGRAMPROC __glewCreateProgram = recordCreateProgram;
PFNGLATTACHSHADERPROC __glewAttachShader = recordAttachShader;
PFNGLLINKPROGRAMPROC __glewLinkProgram = recordLinkProgram;
PFNGLGETPROGRAMIVPROC __glewGetProgramiv = recordGetProgramiv;
PFNGLGETUNIFORMLOCATIONPROC __glewGetUniformLocation = recordGetUniformLocation;
PFNGLGETSHADERINFOLOGPROC __glewGetShaderInfoLog = recordGetInfoLog;
PFNGLGETPROGRAMINFOLOGPROC __glewGetProgramInfoLog = recordGetInfoLog;

extern "C" {

// The fixed state of the graphics set-up; vectors are copied.
void GLAPIENTRY glClearColor(GLclampf red, GLclampf green, GLclampf blue, GLclampf alpha)
{
    record("glClearColor", {red, green, blue, alpha});
}
void GLAPIENTRY glMaterialfv(GLenum face, GLenum parameter, const GLfloat* values)
{
    // Copied at the time of the call, so the caller may reuse or release its array afterwards. The
    // number of floats follows from the parameter.
    record("glMaterialfv", {double(face), double(parameter)}, {},
           std::vector<float>(values, values + valueCount(parameter)));
}
void GLAPIENTRY glLightfv(GLenum light, GLenum parameter, const GLfloat* values)
{
    record("glLightfv", {double(light), double(parameter)}, {},
           std::vector<float>(values, values + valueCount(parameter)));
}
void GLAPIENTRY glLightModelfv(GLenum parameter, const GLfloat* values)
{
    record("glLightModelfv", {double(parameter)}, {},
           std::vector<float>(values, values + valueCount(parameter)));
}

GLenum GLEWAPIENTRY glewInit(void)
{
    // Reports success and leaves the function pointers above as they are.
    record("glewInit");
    return GLEW_OK;
}
GLboolean GLEWAPIENTRY glewIsSupported(const char* name)
{
    record("glewIsSupported", {}, {}, {}, name);
    return recordedOpenGl2 ? GL_TRUE : GL_FALSE;
}

void GLAPIENTRY glBegin(GLenum mode)
{
    // Begin and end are just entries in the list; nothing here checks that they pair up or that
    // vertices fall between them, which is left to the tests.
    record("glBegin", {double(mode)});
}
void GLAPIENTRY glEnd(void)
{
    record("glEnd");
}
void GLAPIENTRY glVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    record("glVertex3f", {x, y, z});
}
void GLAPIENTRY glNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    record("glNormal3f", {x, y, z});
}
void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b)
{
    record("glColor3f", {r, g, b});
}
void GLAPIENTRY glPointSize(GLfloat size)
{
    record("glPointSize", {size});
}
void GLAPIENTRY glEnable(GLenum cap)
{
    record("glEnable", {double(cap)});
}
void GLAPIENTRY glDisable(GLenum cap)
{
    record("glDisable", {double(cap)});
}
void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    record("glRotatef", {angle, x, y, z});
}
void GLAPIENTRY glScalef(GLfloat x, GLfloat y, GLfloat z)
{
    record("glScalef", {x, y, z});
}

void GLAPIENTRY glMap2f(GLenum target, GLfloat u1, GLfloat u2, GLint ustride, GLint uorder,
                        GLfloat v1, GLfloat v2, GLint vstride, GLint vorder, const GLfloat* points)
{
    // The control points are kept by address only, unlike those of gluNurbsSurface, so a test that
    // wants their values has to read the array itself while it still exists.
    record("glMap2f",
           {double(target), u1, u2, double(ustride), double(uorder), v1, v2, double(vstride),
            double(vorder)},
           {points});
}

void GLAPIENTRY glMapGrid2f(GLint un, GLfloat u1, GLfloat u2, GLint vn, GLfloat v1, GLfloat v2)
{
    record("glMapGrid2f", {double(un), u1, u2, double(vn), v1, v2});
}

void GLAPIENTRY glEvalMesh2(GLenum mode, GLint i1, GLint i2, GLint j1, GLint j2)
{
    record("glEvalMesh2", {double(mode), double(i1), double(i2), double(j1), double(j2)});
}

void GLAPIENTRY glClear(GLbitfield mask)
{
    record("glClear", {double(mask)});
}
void GLAPIENTRY glLoadIdentity(void)
{
    record("glLoadIdentity");
}
void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    record("glViewport", {double(x), double(y), double(width), double(height)});
}
void GLAPIENTRY glMatrixMode(GLenum mode)
{
    // No matrix state is kept. Which matrix a later glLoadIdentity or gluPerspective affects can
    // be told only from its place in the list.
    record("glMatrixMode", {double(mode)});
}

void GLAPIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX,
                          GLdouble centerY, GLdouble centerZ, GLdouble upX, GLdouble upY,
                          GLdouble upZ)
{
    // The arguments arrive as doubles and are stored unrounded, which the camera test needs for
    // its 1e-14 tolerance.
    record("gluLookAt", {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
}

void GLAPIENTRY gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar)
{
    record("gluPerspective", {fovy, aspect, zNear, zFar});
}

GLUnurbs* GLAPIENTRY gluNewNurbsRenderer(void)
{
    // Supplies a distinct address that is not null and stays the same for the whole run, so
    // recorded renderer pointers can be compared. There is no GLUnurbs object behind it: the
    // pointer may be passed on but not followed.
    static char standIn;
    GLUnurbs* renderer = reinterpret_cast<GLUnurbs*>(&standIn);
    record("gluNewNurbsRenderer", {}, {renderer});
    return renderer;
}
void GLAPIENTRY gluNurbsProperty(GLUnurbs* nurb, GLenum property, GLfloat value)
{
    record("gluNurbsProperty", {double(property), value}, {nurb});
}

void GLAPIENTRY gluBeginSurface(GLUnurbs* nurb)
{
    record("gluBeginSurface", {}, {nurb});
}
void GLAPIENTRY gluEndSurface(GLUnurbs* nurb)
{
    record("gluEndSurface", {}, {nurb});
}

// The knot vectors and the control points (s outer, t inner, three floats
// each) are copied: the caller may keep them on its stack.
void GLAPIENTRY gluNurbsSurface(GLUnurbs* nurb, GLint sKnotCount, GLfloat* sKnots, GLint tKnotCount,
                                GLfloat* tKnots, GLint sStride, GLint tStride, GLfloat* control,
                                GLint sOrder, GLint tOrder, GLenum type)
{
    // The copy is laid out as s knots, t knots, then points, with no separators; the recorded
    // counts and orders are needed to split it again.
    std::vector<float> copied(sKnots, sKnots + sKnotCount);
    copied.insert(copied.end(), tKnots, tKnots + tKnotCount);
    // A NURBS direction has as many control points as knots minus order. With 8 knots and order 4
    // both ways that is 4 x 4 points, so data holds 16 knot values and 48 coordinates.
    for (GLint s = 0; s < sKnotCount - sOrder; ++s) {
        for (GLint t = 0; t < tKnotCount - tOrder; ++t) {
            // Strides count floats, not bytes. With strides 12 and 3, the point s = 1, t = 2
            // starts at float 18.
            const GLfloat* point = control + s * sStride + t * tStride;
            copied.insert(copied.end(), point, point + 3);
        }
    }
    // The addresses are recorded next to the copies, so comparing whole calls also compares where
    // the arrays were; compare data alone when only the values matter.
    record("gluNurbsSurface",
           {double(sKnotCount), double(tKnotCount), double(sStride), double(tStride),
            double(sOrder), double(tOrder), double(type)},
           {nurb, sKnots, tKnots, control}, std::move(copied));
}

void FGAPIENTRY glutSolidTorus(double innerRadius, double outerRadius, GLint sides, GLint rings)
{
    record("glutSolidTorus", {innerRadius, outerRadius, double(sides), double(rings)});
}

void FGAPIENTRY glutWireTorus(double innerRadius, double outerRadius, GLint sides, GLint rings)
{
    record("glutWireTorus", {innerRadius, outerRadius, double(sides), double(rings)});
}

void FGAPIENTRY glutSwapBuffers(void)
{
    // Nothing is swapped and, in the next function, no redraw is scheduled, so calling the display
    // callback directly records exactly one frame and returns.
    record("glutSwapBuffers");
}
void FGAPIENTRY glutPostRedisplay(void)
{
    record("glutPostRedisplay");
}

}  // extern "C"
