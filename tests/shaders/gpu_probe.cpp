/*
 * Runs a vertex shader on a single point and reads back the eye-space position and normal it
 * computed. Shader sources are read from disk, compiled and linked with a fragment shader; the one
 * defined here writes both varyings to two float colour buffers. The target must be set up and its
 * framebuffer bound, the matrices loaded and the program in use before a point is probed. The CPU
 * transforms share their rotation and shift with the loaded matrices, so results can be compared
 * in eye space or taken back to model space.
 */
#include "gpu_probe.h"

#include <cmath>
#include <cstdio>
#include <vector>

std::string shaderPath(const char* fileName)
{
    return std::string(PLASTICARIUM_SHADER_DIR) + "/" + fileName;
}

// Returns an empty string if the file cannot be opened, which buildProgram reports as a read
// failure; an empty file is treated the same way.
std::string readTextOf(const std::string& path)
{
    std::string text;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, count);
    std::fclose(file);
    return text;
}

// Returns the shader, which the caller then owns, or 0 after appending the driver's message to
// log. Earlier text in log is kept.
GLuint compileShader(GLenum type, const std::string& source, std::string* log)
{
    GLuint shader = glCreateShader(type);
    const char* sourceText = source.c_str();
    glShaderSource(shader, 1, &sourceText, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status)
        return shader;
    GLint size = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &size);
    // At least one zero byte is allocated, so appending the buffer as a C string works even when
    // the driver reports a log length of 0.
    std::vector<char> text(size > 0 ? size : 1, '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    *log += text.data();
    glDeleteShader(shader);
    return 0;
}

// Follows the same contract as compileShader: a program owned by the caller, or 0 with the link
// message appended to log.
GLuint linkProgram(GLuint vertexShader, GLuint fragmentShader, std::string* log)
{
    GLuint program = glCreateProgram();
    glAttachShader(program, vertexShader);
    glAttachShader(program, fragmentShader);
    glLinkProgram(program);
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status)
        return program;
    GLint size = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &size);
    std::vector<char> text(size > 0 ? size : 1, '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    *log += text.data();
    glDeleteProgram(program);
    return 0;
}

GLuint buildProgram(const char* vertexFile, const std::string& fragmentSource, std::string* log)
{
    std::string vertexSource = readTextOf(shaderPath(vertexFile));
    if (vertexSource.empty()) {
        *log += std::string("cannot read ") + shaderPath(vertexFile);
        return 0;
    }
    GLuint vertexShader = compileShader(GL_VERTEX_SHADER, vertexSource, log);
    // Both stages are compiled before either result is tested, so one run can report errors from
    // both.
    GLuint fragmentShader = compileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!vertexShader || !fragmentShader)
        return 0;
    return linkProgram(vertexShader, fragmentShader, log);
}

// The varying names and types must match those the vertex shader writes. Output 0 carries the
// position and output 1 the normal; the alpha of 1 in output 0 is what probeVertex looks for to
// find the drawn pixel.
const char* const VaryingsFragmentSource = "#version 110\n"
                                           "varying vec3 eyeNormal;\n"
                                           "varying vec3 eyePosition;\n"
                                           "void main()\n"
                                           "{\n"
                                           "    gl_FragData[0] = vec4(eyePosition, 1.0);\n"
                                           "    gl_FragData[1] = vec4(eyeNormal, 1.0);\n"
                                           "}\n";

// Needs a current context with GLEW initialised. On success the framebuffer stays bound, and later
// draws and reads rely on that.
bool initProbeTarget()
{
    // Float colour attachments, several draw buffers and unclamped colours.
    if (!GLEW_VERSION_3_0)
        return false;
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    GLuint colour[2];
    glGenRenderbuffers(2, colour);
    for (int i = 0; i < 2; ++i) {
        glBindRenderbuffer(GL_RENDERBUFFER, colour[i]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA32F, ProbeSize, ProbeSize);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_RENDERBUFFER,
                                  colour[i]);
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // Routes gl_FragData[0] and gl_FragData[1] to the two attachments in that order.
    glDrawBuffers(2, buffers);
    // Float targets keep values outside 0..1 (positions, normals, bright
    // highlights) as they are.
    glClampColor(GL_CLAMP_FRAGMENT_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_VERTEX_COLOR, GL_FALSE);
    glClampColor(GL_CLAMP_READ_COLOR, GL_FALSE);
    glViewport(0, 0, ProbeSize, ProbeSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    // A one-pixel point leaves its values in a single pixel, so there is just one result to find.
    glPointSize(1.0f);
    return true;
}

// Model-view rotation: 25 degrees about the unit axis along (1, 2, 3).
static void probeRotation(double m[3][3])
{
    Vec3 a = normalized({1.0, 2.0, 3.0});
    double angle = 25.0 * 3.14159265358979323846 / 180.0;
    double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    // Axis-angle rotation matrix, indexed by row and then column. It requires a unit axis, hence
    // the normalisation above.
    double r[3][3] = {{t * a.x * a.x + c, t * a.x * a.y - s * a.z, t * a.x * a.z + s * a.y},
                      {t * a.x * a.y + s * a.z, t * a.y * a.y + c, t * a.y * a.z - s * a.x},
                      {t * a.x * a.z - s * a.y, t * a.y * a.z + s * a.x, t * a.z * a.z + c}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = r[i][j];
}

static const Vec3 ProbeShift{0.5, -0.25, 0.0};

static Vec3 rotate(Vec3 v)
{
    double m[3][3];
    probeRotation(m);
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

// Multiplies by the transpose, which is the inverse of a rotation.
static Vec3 rotateBack(Vec3 v)
{
    double m[3][3];
    probeRotation(m);
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

Vec3 toEye(Vec3 model)
{
    return add(rotate(model), ProbeShift);
}

// Undoes toEye in reverse order: the shift comes off first, then the rotation.
Vec3 fromEye(Vec3 eye)
{
    return rotateBack(sub(eye, ProbeShift));
}

// A rotation is its own inverse transpose.
Vec3 normalToEye(Vec3 modelNormal)
{
    return rotate(modelNormal);
}

// Gives the fixed-function matrices the same transform as toEye. The two must change together, or
// expected and measured positions drift apart.
void loadProbeMatrices()
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view volume is a cube centred on the eye-space origin; a point that leaves it is clipped
    // and probeVertex reports that it did not land.
    glOrtho(-ProbeExtent, ProbeExtent, -ProbeExtent, ProbeExtent, -ProbeExtent, ProbeExtent);
    glMatrixMode(GL_MODELVIEW);
    double m[3][3];
    probeRotation(m);
    // OpenGL expects columns one after another, so the row-first matrix is written out transposed,
    // with the shift in the last column.
    const GLdouble columnMajor[16] = {
        m[0][0], m[1][0], m[2][0], 0.0, m[0][1],      m[1][1],      m[2][1],      0.0,
        m[0][2], m[1][2], m[2][2], 0.0, ProbeShift.x, ProbeShift.y, ProbeShift.z, 1.0};
    glLoadMatrixd(columnMajor);
}

// Draws one point with the program in use and returns what the shader made of it. If no pixel was
// written, landed is false, the pixel is (-1, -1) and both vectors are zero.
ProbeResult probeVertex(Vec3 position, Vec3 normal)
{
    // Zero alpha marks a pixel as empty, so the clear is needed before each probe to remove the
    // previous point.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_POINTS);
    // The normal must be set before glVertex3d, which emits the vertex with the current
    // attributes.
    glNormal3d(normal.x, normal.y, normal.z);
    glVertex3d(position.x, position.y, position.z);
    glEnd();

    std::vector<float> pixels(ProbeSize * ProbeSize * 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, ProbeSize, ProbeSize, GL_RGBA, GL_FLOAT, pixels.data());
    ProbeResult result{false, -1, -1, {0, 0, 0}, {0, 0, 0}};
    for (int i = 0; i < ProbeSize * ProbeSize && !result.landed; ++i) {
        // Tests alpha rather than the colours, since (0, 0, 0) is a valid eye position.
        if (pixels[4 * i + 3] != 0.0f) {
            result.landed = true;
            // Pixels arrive row by row from the bottom left, so index ProbeSize + 3 is x = 3, y =
            // 1.
            result.pixelX = i % ProbeSize;
            result.pixelY = i / ProbeSize;
            result.eyePosition = {pixels[4 * i], pixels[4 * i + 1], pixels[4 * i + 2]};
        }
    }
    if (!result.landed)
        return result;
    float n[4];
    glReadBuffer(GL_COLOR_ATTACHMENT1);
    glReadPixels(result.pixelX, result.pixelY, 1, 1, GL_RGBA, GL_FLOAT, n);
    result.eyeNormal = {n[0], n[1], n[2]};
    return result;
}

// Reads one pixel of the first attachment as floats, with x and y counted from the bottom left as
// in ProbeResult.
void readColour(int x, int y, float rgba[4])
{
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, rgba);
}
