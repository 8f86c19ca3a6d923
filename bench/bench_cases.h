#pragma once
// What the benchmark measures: the display modes on each of the four models
// (on the one patch for the surface), and the messages that bring the viewer
// to each of them from whatever it showed before.

#include <string>
#include <vector>

enum BenchModel { TorusSolid, TorusWire, CubeSolid, CubeWire, BenchModelCount };

// Replies: timed by status queries. Bracket: a mode that never replies,
// timed by a burst of its own passes closed by a switch to taper and one
// query.
enum BenchMethod { TimedByReplies, TimedByBracket };

struct BenchCase {
    std::string label;  // "taper", "ffd + lattice", "twist (bracket)", ...
    int mode;           // the viewer's mode number
    int model;          // BenchModel; for the surface only solid matters
    bool overlay;       // free-form: lattice overlay shown
    BenchMethod method;
    bool netQueries;  // queries carry a point selection (surface, lattice)
};

// The cases of one round, models outermost so that few toggles are sent.
std::vector<BenchCase> allBenchCases();
// "torus, solid", "cube, wire", or "filled" / "wire" for the surface.
std::string modelLabel(const BenchCase& which);
// "taper/torus-solid", the name taken by --case.
std::string caseName(const BenchCase& which);

// The model the viewer shows now, tracked from its start state (a wire
// torus) through every toggle we send.
struct ViewerModel {
    int solid = 0;
    int torus = 1;
};
extern ViewerModel viewerModel;

// Messages that set the case's model and mode (for a bracket case: taper on
// that model), updating viewerModel.
std::string setupMessages(const BenchCase& which);
// The mode the viewer rests in between measurements of the case.
int restingMode(const BenchCase& which);
