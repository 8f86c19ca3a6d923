#pragma once
// The viewer's state as a client follows it: everything a message can
// change (mode, toggles, camera, parameters, selection, both nets), kept as
// the codes that set it. A client that has seen every message since the
// viewer started (its first client, or the hub in front of it) knows the
// state exactly. From it follows whether a command makes sense where it
// stands, whether the viewer will answer it, and whether an absolute
// command (solid on, object cube ...) needs a message at all.
//
// Two levels of following:
// - followMessage applies four bytes exactly as the viewer does, for any
//   bytes: the hub forwards only whole messages, so it follows every byte.
// - followCommand applies a script command. raw is not followed: the
//   bytes may have been read shifted, so after raw the state is unknown
//   (a mode command makes it known again, except the toggles, which no
//   message sets absolutely).
//
// Known limitation: the taper/bend centre after a reset is given as 499,
// the code a query reads for the centre 0; no code sets exactly 0.

#include <array>
#include <string>

#include "scene/scene_state.h"
#include "tools/client/script_command.h"

constexpr int SurfaceCodeCount = SurfacePointCount * CoordinateCount;
constexpr int LatticeCodeCount = LatticePointCount * CoordinateCount;

template <int Count> constexpr std::array<int, Count> restNetCodes()
{
    std::array<int, Count> codes{};
    for (int at = 0; at < Count; ++at) {
        codes[at] = NetRestCode;
    }
    return codes;
}

struct ViewerModel {
    // False once raw bytes went out: they may have changed anything. A mode
    // command brings certainty back, since it resets all that is followed
    // but the toggles.
    bool known = true;
    // False once raw bytes went out, for good: no message sets a toggle
    // absolutely, so only a toggle's own flip is followed after that.
    bool togglesKnown = true;
    bool ended = false;      // quit was sent
    int mode = 0;            // the viewer starts in the taper mode
    int centreSelected = 0;  // 1 after an odd number of queries in taper or bend
    int solid = 0;           // 1 solid, 0 wireframe
    int torus = 1;           // 1 torus, 0 cube
    int controls = 1;        // the overlay of the net or lattice
    int elevation = 0;       // the codes last set (degrees)
    int azimuth = 0;
    int amount = 0;            // taper amount, twist angle or bend rate
    int centre = NetRestCode;  // taper or bend centre
    int selPoint = 0;          // as the last query decoded it, maybe outside the net
    int selCoord = 0;
    // Code of coordinate c of point p at 3 * p + c; 499 at rest.
    std::array<int, SurfaceCodeCount> surface = restNetCodes<SurfaceCodeCount>();
    std::array<int, LatticeCodeCount> lattice = restNetCodes<LatticeCodeCount>();
};

enum ReplyExpectation {
    ReplyNone,     // the viewer never answers this
    ReplyOne,      // exactly one reply is due; its absence is a failure
    ReplyMaybe,    // one reply may come (state unknown); print it if it does
    ReplyCollect,  // raw: print whatever arrives within the reply timeout
};

// Whether the command may stand here; if not, the reason in *why.
bool checkCommand(const ViewerModel& model, const ScriptCommand& command, std::string* why);

// What the viewer sends back for an accepted command.
ReplyExpectation expectedReply(const ViewerModel& model, const ScriptCommand& command);

// The one message the command sends from this state: empty for an absolute
// command that the state already satisfies (and for sweep, wait and mark,
// whose messages, if any, come from message_encode.h).
std::string messageFor(const ViewerModel& model, const ScriptCommand& command);

// The model after the command has been sent.
void followCommand(ViewerModel* model, const ScriptCommand& command);

// The model after the viewer has handled these four bytes, whatever they
// are, exactly as the viewer handles them. Nothing changes after a quit.
void followMessage(ViewerModel* model, const std::string& message);

// Whether the viewer answers these four bytes from this state: ReplyOne or
// ReplyNone when the state is known, ReplyMaybe for a query when it is not.
ReplyExpectation messageReply(const ViewerModel& model, const std::string& message);

// The code of the coordinate selected now, or null when the mode is no net
// mode or the selection names no coordinate of the net.
const int* selectedNetCode(const ViewerModel& model);

// Taper and bend: the modes whose queries switch the edited parameter.
bool isTaperOrBend(int mode);
// The points of the mode's net: the patch's in surface, the lattice's in
// ffd, none in any other mode.
int netPointCount(int mode);
// The code of a coordinate of the mode's net, or null in a mode with no net
// or for a point or coordinate the net does not have.
const int* netCodeOf(const ViewerModel& model, int mode, int point, int coord);
