/*
 * Builds the list of benchmark cases, gives each a display label and a command-line name, and
 * composes the messages that take the viewer from one case to the next. Solidity and shape are
 * changed by toggles, so viewerModel mirrors what the viewer shows and setupMessages works out
 * which toggles are needed. Each string it returns has to be sent once, in the order built, or the
 * mirror and the viewer part ways.
 */
#include "bench/bench_cases.h"

#include "scene/scene_state.h"

namespace {

// Indexed by BenchModel, so the order must follow the enum; the same holds for ModelNames.
const char* const ModelLabels[BenchModelCount] = {"torus, solid", "torus, wire", "cube, solid",
                                                  "cube, wire"};
const char* const ModelNames[BenchModelCount] = {"torus-solid", "torus-wire", "cube-solid",
                                                 "cube-wire"};

bool modelIsSolid(int model)
{
    return model == TorusSolid || model == CubeSolid;
}
bool modelIsTorus(int model)
{
    return model == TorusSolid || model == TorusWire;
}

}  // namespace

ViewerModel viewerModel;

std::vector<BenchCase> allBenchCases()
{
    std::vector<BenchCase> cases;
    for (int model = 0; model < BenchModelCount; ++model) {
        cases.push_back({"taper", ModeTaper, model, false, TimedByReplies, false});
        cases.push_back({"bend", ModeBend, model, false, TimedByReplies, false});
        cases.push_back({"ffd + lattice", ModeFfd, model, true, TimedByReplies, true});
        cases.push_back({"ffd", ModeFfd, model, false, TimedByReplies, true});
        cases.push_back({"twist (bracket)", ModeTwist, model, false, TimedByBracket, false});
        cases.push_back({"bend (bracket)", ModeBend, model, false, TimedByBracket, false});
    }
    cases.push_back({"surface", ModeSurface, TorusSolid, true, TimedByReplies, true});
    cases.push_back({"surface", ModeSurface, TorusWire, true, TimedByReplies, true});
    return cases;
}

std::string modelLabel(const BenchCase& which)
{
    if (which.mode == ModeSurface) {
        return modelIsSolid(which.model) ? "filled" : "wire";
    }
    return ModelLabels[which.model];
}

// Labels with spaces are rewritten for the command line. Twist has no other case and can drop its
// suffix, but bend is also timed by replies, so bend/torus-solid and bend-bracket/torus-solid must
// stay distinct.
std::string caseName(const BenchCase& which)
{
    std::string mode = which.label;
    if (mode == "ffd + lattice") {
        mode = "ffd-lattice";
    } else if (mode == "twist (bracket)") {
        mode = "twist";
    } else if (mode == "bend (bracket)") {
        mode = "bend-bracket";
    }
    if (which.mode == ModeSurface) {
        return mode + "/" + (modelIsSolid(which.model) ? "filled" : "wire");
    }
    return mode + "/" + ModelNames[which.model];
}

int restingMode(const BenchCase& which)
{
    return which.method == TimedByBracket ? ModeTaper : which.mode;
}

std::string setupMessages(const BenchCase& which)
{
    std::string bytes;
    // From the start state, a wire torus, the solid cube in taper gives 1000, 2000 and 0000;
    // asking again gives 0000 alone.
    if (viewerModel.solid != (modelIsSolid(which.model) ? 1 : 0)) {
        bytes += "1000";
        viewerModel.solid = 1 - viewerModel.solid;
    }
    // The surface patch does not care which model is chosen.
    if (which.mode != ModeSurface && viewerModel.torus != (modelIsTorus(which.model) ? 1 : 0)) {
        bytes += "2000";
        viewerModel.torus = 1 - viewerModel.torus;
    }
    // A mode change shows the control overlay and resets the view and the
    // selections, so every case starts from the same state.
    bytes += "0" + std::to_string(restingMode(which)) + "00";
    // The mode change has just shown the lattice, so the plain ffd case needs one more message to
    // turn it off.
    if (which.method == TimedByReplies && which.mode == ModeFfd && !which.overlay) {
        bytes += "5000";
    }
    return bytes;
}
