#pragma once
// Runs the real shader files on the current OpenGL context: builds programs,
// and draws single points into a float framebuffer whose two colour
// attachments receive the varyings, so a test reads back what a vertex
// shader computed for one vertex.
#include <GL/glew.h>

#include <string>

#include "reference_deformations.h"

constexpr int ProbeSize = 64;        // framebuffer width and height, pixels
constexpr double ProbeExtent = 8.0;  // the orthographic view spans -8..8 on each axis

// Full path of a file in the source tree's shaders/ folder.
std::string shaderPath(const char* fileName);
// The file's text, or an empty string when it cannot be read.
std::string readTextOf(const std::string& path);

// The shader object, or 0 with the compiler's log in *log.
GLuint compileShader(GLenum type, const std::string& source, std::string* log);
// The linked program, or 0 with the linker's log in *log.
GLuint linkProgram(GLuint vertexShader, GLuint fragmentShader, std::string* log);
// A program of the named real vertex shader with the fragment shader source
// given, or 0 with the logs in *log.
GLuint buildProgram(const char* vertexFile, const std::string& fragmentSource, std::string* log);

// A fragment shader that writes eyePosition to attachment 0 and eyeNormal
// to attachment 1, alpha 1 where a fragment was drawn.
extern const char* const VaryingsFragmentSource;

// Creates the float framebuffer and leaves it bound with its viewport; false
// when the implementation lacks what it needs.
bool initProbeTarget();

// The fixed model-view matrix of the probes (a turn about a slanted axis and
// a shift) and the orthographic projection over -8..8; loaded by
// loadProbeMatrices. toEye and normalToEye apply the model-view matrix on
// the CPU, fromEye undoes it.
void loadProbeMatrices();
Vec3 toEye(Vec3 model);
Vec3 fromEye(Vec3 eye);
Vec3 normalToEye(Vec3 modelNormal);

struct ProbeResult {
    bool landed;         // a pixel was written
    int pixelX, pixelY;  // where
    Vec3 eyePosition;    // attachment 0 at that pixel
    Vec3 eyeNormal;      // attachment 1 at that pixel
};

// Clears the target and draws one point with the current program; reads
// back where it landed and the two varyings there.
ProbeResult probeVertex(Vec3 position, Vec3 normal);

// Reads the RGBA colour of attachment 0 at a pixel.
void readColour(int x, int y, float rgba[4]);
