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

// Values the stand-in gives to the globals of the graphics set-up and the
// shader build, so that they are recognisable in the recorded calls.
namespace recorded {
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
