// Every reset, the kept camera and the history, judged by what the viewer
// holds after the bytes the panel sent: they are followed from the first
// byte by the client library's model of the viewer, apart from the panel's
// own bookkeeping. Each reset puts its own part at rest and leaves every
// other part as it was; in every mode, for both camera angles.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/panel/panel_wire.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_history.h"
#include "tools/panel/panel_model.h"

namespace {

// What the viewer holds after everything the panel sent so far.
ViewerModel viewerAfter(const Wire& wire)
{
    ViewerModel viewer;
    for (size_t at = 0; at + 4 <= wire.sent.size(); at += 4)
        followMessage(&viewer, wire.sent.substr(at, 4));
    return viewer;
}

// The state in a line that shows where two differ. Which of taper's and
// bend's two parameters the viewer edits is left out: the panel switches it
// before each value it sends, so it is no part a reset or undo brings back.
std::string told(const ViewerModel& model)
{
    std::string text = "mode " + std::to_string(model.mode) + " solid " +
                       std::to_string(model.solid) + " torus " + std::to_string(model.torus) +
                       " controls " + std::to_string(model.controls) + " elevation " +
                       std::to_string(model.elevation) + " azimuth " +
                       std::to_string(model.azimuth) + " amount " + std::to_string(model.amount) +
                       " centre " + std::to_string(model.centre) + " point " +
                       std::to_string(model.selPoint) + " " + std::to_string(model.selCoord);
    for (int at = 0; at < SurfaceCodeCount; ++at) {
        if (model.surface[at] != NetRestCode)
            text += " surface[" + std::to_string(at) + "] " + std::to_string(model.surface[at]);
    }
    for (int at = 0; at < LatticeCodeCount; ++at) {
        if (model.lattice[at] != NetRestCode)
            text += " lattice[" + std::to_string(at) + "] " + std::to_string(model.lattice[at]);
    }
    return text;
}

// A panel in `mode` with every part of it away from rest: the toggles, both
// camera angles, the parameters, two points of a net (the second selected).
// Returns the viewer's state right after the mode change, the rest.
ViewerModel movedAway(Wire* wire, int mode)
{
    readyWire(wire);
    chooseMode(&wire->state, mode);
    advance(wire, 200);
    const ViewerModel rest = viewerAfter(*wire);
    toggleSolid(&wire->state);
    toggleObject(&wire->state);
    setElevation(&wire->state, 40);
    endChangeRun(&wire->state);
    setAzimuth(&wire->state, 70);
    endChangeRun(&wire->state);
    if (mode == ModeTwist || isTaperOrBend(mode)) {
        setParameter(&wire->state, 0, 650);
        endChangeRun(&wire->state);
    }
    if (isTaperOrBend(mode)) {
        setParameter(&wire->state, 1, 720);
        endChangeRun(&wire->state);
    }
    if (isNetMode(mode)) {
        selectPoint(&wire->state, 5, 1);
        setDisplacement(&wire->state, 800);
        selectPoint(&wire->state, 6, 2);
        setDisplacement(&wire->state, 300);
        endChangeRun(&wire->state);
    }
    advance(wire, 500);
    return rest;
}

int* netCodeOf(ViewerModel* model, int point, int coord)
{
    return model->mode == ModeSurface ? &model->surface[point * 3 + coord]
                                      : &model->lattice[point * 3 + coord];
}

struct ResetCase {
    const char* what;
    std::vector<int> modes;
    std::function<void(PanelState*)> reset;
    // Puts the part that the reset names as `rest` has it.
    std::function<void(ViewerModel* expected, const ViewerModel& rest)> atRest;
};

const int AllModes[] = {ModeTaper, ModeTwist, ModeBend, ModeSurface, ModeFfd};

TEST(PanelResets, EachResetPutsItsOwnPartAtRestAndKeepsTheOthers)
{
    const std::vector<int> all(std::begin(AllModes), std::end(AllModes));
    const ResetCase cases[] = {
        {"elevation", all, [](PanelState* s) { resetSlider(s, SliderElevation); },
         [](ViewerModel* m, const ViewerModel& rest) { m->elevation = rest.elevation; }},
        {"azimuth", all, [](PanelState* s) { resetSlider(s, SliderAzimuth); },
         [](ViewerModel* m, const ViewerModel& rest) { m->azimuth = rest.azimuth; }},
        {"amount",
         {ModeTaper, ModeTwist, ModeBend},
         [](PanelState* s) { resetSlider(s, SliderAmount); },
         [](ViewerModel* m, const ViewerModel& rest) { m->amount = rest.amount; }},
        {"centre",
         {ModeTaper, ModeBend},
         [](PanelState* s) { resetSlider(s, SliderCentre); },
         [](ViewerModel* m, const ViewerModel& rest) { m->centre = rest.centre; }},
        {"displacement",
         {ModeSurface, ModeFfd},
         [](PanelState* s) { resetSlider(s, SliderDisplacement); },
         [](ViewerModel* m, const ViewerModel& rest) {
             *netCodeOf(m, m->selPoint, m->selCoord) =
                 *netCodeOf(const_cast<ViewerModel*>(&rest), m->selPoint, m->selCoord);
         }},
        {"view", all, resetView,
         [](ViewerModel* m, const ViewerModel& rest) {
             m->elevation = rest.elevation;
             m->azimuth = rest.azimuth;
         }},
        {"net",
         {ModeSurface, ModeFfd},
         resetNet,
         [](ViewerModel* m, const ViewerModel& rest) {
             m->surface = rest.surface;
             m->lattice = rest.lattice;
         }},
    };
    for (const ResetCase& test : cases) {
        for (int mode : test.modes) {
            SCOPED_TRACE(std::string(test.what) + " in mode " + std::to_string(mode));
            Wire wire;
            const ViewerModel rest = movedAway(&wire, mode);
            const ViewerModel moved = viewerAfter(wire);
            ViewerModel expected = moved;
            test.atRest(&expected, rest);
            ASSERT_NE(told(expected), told(viewerAfter(wire))) << "nothing to reset";
            test.reset(&wire.state);
            advance(&wire, 800);
            EXPECT_EQ(told(viewerAfter(wire)), told(expected));
            EXPECT_EQ(told(wire.state.model), told(expected)) << "what the panel shows";
            // Undo puts the part back where it was.
            ASSERT_TRUE(undoChange(&wire.state));
            advance(&wire, 800);
            EXPECT_EQ(told(viewerAfter(wire)), told(moved)) << "after undo";
        }
    }
}

TEST(PanelResets, KeepCameraHoldsBothAnglesAcrossEveryModeChange)
{
    for (bool keep : {true, false}) {
        for (int from : AllModes) {
            for (int to : AllModes) {
                SCOPED_TRACE("from mode " + std::to_string(from) + " to " + std::to_string(to) +
                             (keep ? ", camera kept" : ", camera not kept"));
                Wire wire;
                movedAway(&wire, from);
                if (!keep)
                    toggleKeepCamera(&wire.state);
                chooseMode(&wire.state, to);
                advance(&wire, 500);
                const ViewerModel viewer = viewerAfter(wire);
                EXPECT_EQ(viewer.mode, to);
                EXPECT_EQ(viewer.elevation, keep ? 40 : 0);
                EXPECT_EQ(viewer.azimuth, keep ? 70 : 0);
                EXPECT_EQ(told(wire.state.model), told(viewer)) << "what the panel shows";
            }
        }
    }
}

TEST(PanelResets, UndoThenANewChangeThenRedoHasNothingToRedo)
{
    Wire wire;
    readyWire(&wire);
    setElevation(&wire.state, 30);
    endChangeRun(&wire.state);
    advance(&wire, 200);
    const ViewerModel first = viewerAfter(wire);
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 200);
    const ViewerModel second = viewerAfter(wire);
    ASSERT_TRUE(undoChange(&wire.state));
    advance(&wire, 500);
    EXPECT_EQ(told(viewerAfter(wire)), told(first));

    // A new change in place of the one undone: the undone one is gone.
    toggleSolid(&wire.state);
    advance(&wire, 200);
    const ViewerModel third = viewerAfter(wire);
    EXPECT_EQ(third.solid, 1);
    const size_t sent = wire.sent.size();
    EXPECT_FALSE(redoChange(&wire.state));
    advance(&wire, 500);
    EXPECT_EQ(wire.sent.size(), sent) << "redo sent " << wire.sent.substr(sent);
    EXPECT_EQ(told(viewerAfter(wire)), told(third));

    // Undo and redo go between the new change and the state before it.
    ASSERT_TRUE(undoChange(&wire.state));
    advance(&wire, 500);
    EXPECT_EQ(told(viewerAfter(wire)), told(first));
    ASSERT_TRUE(redoChange(&wire.state));
    advance(&wire, 500);
    EXPECT_EQ(told(viewerAfter(wire)), told(third));
    EXPECT_NE(told(viewerAfter(wire)), told(second));
    EXPECT_FALSE(redoChange(&wire.state));
}

}  // namespace
