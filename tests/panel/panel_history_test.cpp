// Undo and redo, the resets and the kept camera: what each sends, and the
// state the panel then follows.

#include <gtest/gtest.h>

#include <string>

#include "tests/panel/panel_wire.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_history.h"
#include "tools/panel/panel_model.h"

namespace {

// Five calls make three steps: the mode, the drag with its two values, and the elevation.
// Selecting a point adds none of its own.
TEST(PanelHistory, UndoingAModeChangeBringsBackTheWholeStateBeforeIt)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    selectPoint(&wire.state, 5, 1);
    setDisplacement(&wire.state, 800);
    setDisplacement(&wire.state, 810);  // the same drag: one step
    setElevation(&wire.state, 30);
    advance(&wire, 200);
    const ViewerModel made = wire.state.model;
    EXPECT_EQ(wire.state.undoStates.size(), 3u);

    chooseMode(&wire.state, ModeTwist);
    advance(&wire, 200);
    EXPECT_EQ(wire.state.model.elevation, 30) << "the camera is kept";
    wire.sent.clear();
    ASSERT_TRUE(undoChange(&wire.state));
    advance(&wire, 500);
    EXPECT_EQ(wire.sent.substr(0, 4), "0300");
    // The drag ended at 810, so undo restores that value. The mode goes out first, because the
    // point belongs to the surface mode.
    EXPECT_NE(wire.sent.find("6810"), std::string::npos) << wire.sent;
    EXPECT_EQ(wire.state.model.mode, ModeSurface);
    EXPECT_EQ(wire.state.model.surface, made.surface);
    EXPECT_EQ(wire.state.model.elevation, 30);
    ASSERT_TRUE(redoChange(&wire.state));
    advance(&wire, 200);
    EXPECT_EQ(wire.state.model.mode, ModeTwist);
    // Undo three times more: back to the start, then nothing left.
    EXPECT_TRUE(undoChange(&wire.state));
    EXPECT_TRUE(undoChange(&wire.state));
    EXPECT_TRUE(undoChange(&wire.state));
    EXPECT_TRUE(undoChange(&wire.state));
    EXPECT_FALSE(undoChange(&wire.state));
    advance(&wire, 800);
    EXPECT_EQ(wire.state.model.mode, ModeTaper);
}

// The three codes already stand at 0, and -1 and -5 are clamped to it, so nothing changes and no
// state is stored.
TEST(PanelHistory, AKeyHeldAtTheEndOfASliderIsNoStep)
{
    Wire wire;
    readyWire(&wire);
    setElevation(&wire.state, -1);
    setAzimuth(&wire.state, 0);
    setParameter(&wire.state, 0, -5);
    EXPECT_TRUE(wire.state.undoStates.empty());
}

TEST(PanelHistory, ResetsSendOnlyWhatPutsTheirPartAtRest)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    selectPoint(&wire.state, 5, 1);
    setDisplacement(&wire.state, 800);
    setElevation(&wire.state, 40);
    advance(&wire, 200);

    // The turn was never moved from 0, so only the elevation is sent.
    EXPECT_EQ(sentAfter(&wire, resetView), "3000");
    EXPECT_EQ(wire.state.model.elevation, 0);
    // One coordinate was moved, so one is selected, point 5 on axis 1, and set to the rest code
    // 499.
    EXPECT_EQ(sentAfter(&wire, resetNet), "S051"
                                          "6499");
    EXPECT_FALSE(pointMoved(wire.state.model, ModeSurface, 5));
}

TEST(PanelHistory, TheCentreGoesBackToExactlyZeroThroughTheMode)
{
    Wire wire;
    readyWire(&wire);
    setElevation(&wire.state, 20);
    setParameter(&wire.state, 1, 700);
    advance(&wire, 200);
    EXPECT_TRUE(wire.state.centreTouched);
    wire.sent.clear();
    // No code stands for exactly zero, so the reset sends the mode again. That also puts the
    // camera at rest, and the elevation of 20 has to follow as 3020.
    resetSlider(&wire.state, SliderCentre);
    advance(&wire, 300);
    EXPECT_EQ(wire.sent.substr(0, 4), "0000") << wire.sent;
    EXPECT_NE(wire.sent.find("3020"), std::string::npos) << "the camera comes back: " << wire.sent;
    EXPECT_EQ(wire.state.model.centre, NetRestCode);
    EXPECT_FALSE(wire.state.centreTouched);
    // Set by hand to 499 it is -0.002, not the rest.
    setParameter(&wire.state, 1, 500);
    // The code is 499 already after the reset, and setting the same code again does nothing; going
    // by way of 500 makes it a real change.
    setParameter(&wire.state, 1, 499);
    advance(&wire, 200);
    EXPECT_EQ(wire.state.model.centre, NetRestCode);
    // The code reads the same in both cases, so this flag alone tells a centre set by hand from
    // one at rest.
    EXPECT_TRUE(wire.state.centreTouched);
}

}  // namespace
