#pragma once
// A recording stand-in for the OpenGL, GLU and GLUT entry points that the
// drawing code calls. Every call is appended to glCalls with its arguments,
// so that a test can compare what was sent with what should have been.
#include <ostream>
#include <string>
#include <vector>

struct GlCall {
    std::string name;
    std::vector<double> args;           // numeric arguments in order, exactly as passed
    std::vector<const void*> pointers;  // pointer arguments in order
    std::vector<float> data;            // copies of arrays that may not outlive the call
    std::string text;                   // a string argument (a name, a shader source)
};

bool operator==(const GlCall& a, const GlCall& b);
inline bool operator!=(const GlCall& a, const GlCall& b)
{
    return !(a == b);
}
std::ostream& operator<<(std::ostream& out, const GlCall& call);

extern std::vector<GlCall> glCalls;

// The calls recorded so far; the record is left empty.
std::vector<GlCall> takeGlCalls();

// The calls that one run of draw records, from an empty record.
template <typename Draw> std::vector<GlCall> recordCalls(Draw draw)
{
    glCalls.clear();
    draw();
    return takeGlCalls();
}

// A call as a test expects it, without pointers or copied data.
GlCall glCall(const char* name, std::vector<double> args = {});
// The same with pointer arguments.
GlCall glCall(const char* name, std::vector<double> args, std::vector<const void*> pointers);
// A call with copied floats (an fv vector) or with a string.
GlCall glCallWithData(const char* name, std::vector<double> args, std::vector<float> data);
GlCall glCallWithText(const char* name, std::vector<double> args, std::string text);

// What the stand-ins of the graphics set-up give back: the version test's
// answer, and the status the compile and link queries report.
extern bool recordedOpenGl2;
extern int recordedBuildStatus;

// Values the stand-in gives to the globals of the graphics set-up and the
// shader build (render_tests), and that the stand-ins of glCreateShader,
// glCreateProgram and glGetUniformLocation hand out (their first, in order of
// the calls), so that they are recognisable in the recorded calls.
namespace recorded {
constexpr unsigned FirstShader = 1;
constexpr unsigned FfdProgram = 101;
constexpr unsigned TaperProgram = 102;
constexpr unsigned TwistProgram = 103;
constexpr unsigned BendProgram = 104;
constexpr int LocCLpoints = 11;
constexpr int LocCoordRange = 12;
constexpr int LocTaper = 13;
constexpr int LocTaperCen = 14;
constexpr int LocTwistAngle = 15;
constexpr int LocBendRate = 16;
constexpr int LocBendCen = 17;
}  // namespace recorded
