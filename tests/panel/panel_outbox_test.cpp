// The panel's pace: never a backlog while a slider is dragged, and one
// message per viewer frame for what has no reply to wait for.

#include <gtest/gtest.h>

#include <vector>

#include "tests/panel/panel_wire.h"
#include "tools/client/message_encode.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"

namespace {

TEST(PanelPace, ADraggedSliderSendsItsLatestValueNotABacklog)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 50);
    wire.sent.clear();
    setDisplacement(&wire.state, 500);
    std::vector<Outgoing> first = takeGroup(&wire.state, wire.now);
    ASSERT_EQ(first.size(), 2u);  // the value and its confirming query
    // While the viewer has not answered, a drag moves on: nothing goes.
    for (int code = 501; code <= 540; ++code)
        setDisplacement(&wire.state, code);
    EXPECT_TRUE(takeGroup(&wire.state, wire.now + 50).empty());
    EXPECT_EQ(displacementCode(wire.state), 540);
    // The reply for 500 must not pull the slider back.
    replyArrived(&wire.state, "499", wire.now + 60);
    EXPECT_EQ(displacementCode(wire.state), 540);
    std::vector<Outgoing> next = takeGroup(&wire.state, wire.now + 60);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(encodeMessage(next[0].command), "6540");
    EXPECT_TRUE(wire.state.outbox.empty());
}

TEST(PanelPace, WhatHasNoReplyGoesOneMessagePerViewerFrame)
{
    // The twist mode answers no query: its values are paced by the frame
    // that the handshake measured.
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeTwist);
    advance(&wire, 50);
    setParameter(&wire.state, 0, 100);
    ASSERT_EQ(takeGroup(&wire.state, wire.now).size(), 1u);
    setParameter(&wire.state, 0, 200);
    setParameter(&wire.state, 0, 300);
    EXPECT_TRUE(takeGroup(&wire.state, wire.now + 15).empty());
    EXPECT_DOUBLE_EQ(nextWakeMs(wire.state, wire.now), wire.now + 16);
    std::vector<Outgoing> next = takeGroup(&wire.state, wire.now + 16);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(encodeMessage(next[0].command), "6300");
}

}  // namespace
