// The panel's connection phases: the handshake that makes sure the viewer
// hears the panel, a viewer that never answers, one that went away, and a
// reply that never comes.

#include <gtest/gtest.h>

#include <string>

#include "tests/panel/panel_wire.h"
#include "tools/client/script_command.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_model.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_player.h"

namespace {

TEST(PanelConnection, TheStartStateAndTwoQueriesMakeSureTheViewerHearsThePanel)
{
    Wire wire;
    readyWire(&wire);
    EXPECT_EQ(wire.sent, "0000S000S000");
    EXPECT_EQ(wire.state.phase, PhaseReady);
    EXPECT_DOUBLE_EQ(wire.state.frameMs, 16);
    // Two queries: the amount is the edited parameter again, as in a fresh viewer.
    EXPECT_EQ(editedParameter(wire.state), 0);
    EXPECT_EQ(wire.state.model.centre, 499);
    // The recording begins from the start state; the handshake is no part
    // of what was done.
    EXPECT_TRUE(wire.state.recorded.empty());
    EXPECT_NE(recordedScript(wire.state).find("\nmode taper\nsolid off\n"), std::string::npos);
}

TEST(PanelConnection, AViewerThatNeverAnswersIsSaidToServeAnotherClient)
{
    PanelState state;
    panelInit(&state, "127.0.0.1", 55555, 0);
    EXPECT_TRUE(connectDue(state, 0));
    connectionFailed(&state, "Connection refused", 0);
    EXPECT_FALSE(connectDue(state, 100));
    EXPECT_TRUE(connectDue(state, ConnectRetryMs));
    EXPECT_NE(state.status.find("not reachable"), std::string::npos) << state.status;

    connectionMade(&state, 1000);
    // Nothing answers where the session's watch would be: a viewer alone.
    startHandshake(&state, 1000);
    EXPECT_EQ(takeGroup(&state, 1000).size(), 3u);
    panelTick(&state, 1000 + HandshakeTimeoutMs - 1);
    EXPECT_EQ(state.phase, PhaseHandshake);
    panelTick(&state, 1000 + HandshakeTimeoutMs + 1);
    EXPECT_EQ(state.phase, PhaseUnheard);
    EXPECT_NE(state.error.find("already serves another client"), std::string::npos);
    // The controls do nothing meanwhile.
    chooseMode(&state, ModeBend);
    EXPECT_TRUE(state.outbox.empty());
    // A viewer that was only slow to start is taken as it answers.
    replyArrived(&state, "499", 9500);
    replyArrived(&state, "000", 9520);
    EXPECT_EQ(state.phase, PhaseReady);
    EXPECT_TRUE(state.error.empty());

    connectionLost(&state, 10000);
    EXPECT_EQ(state.phase, PhaseLost);
    EXPECT_NE(state.error.find("connection lost"), std::string::npos);
    EXPECT_TRUE(connectDue(state, 10000 + ConnectRetryMs));
}

TEST(PanelConnection, AReplyThatDoesNotComeIsShownAndTheStateNoLongerTrusted)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    selectPoint(&wire.state, 5, 2);
    EXPECT_EQ(takeGroup(&wire.state, 100).size(), 1u);
    EXPECT_EQ(takeGroup(&wire.state, 200).size(), 1u);
    panelTick(&wire.state, 200 + ReplyTimeoutMs - 1);
    EXPECT_TRUE(wire.state.error.empty());
    panelTick(&wire.state, 200 + ReplyTimeoutMs + 1);
    EXPECT_NE(wire.state.error.find("a reply did not come within 5 s"), std::string::npos);
    EXPECT_FALSE(wire.state.model.known);
    // Only a mode brings the controls back.
    toggleSolid(&wire.state);
    EXPECT_TRUE(wire.state.outbox.empty());
    chooseMode(&wire.state, ModeSurface);
    EXPECT_TRUE(wire.state.model.known);
    EXPECT_EQ(wire.state.outbox.size(), 1u);
}

TEST(PanelConnection, APendingConnectIsGivenItsTimeAndNoSecondOneStarts)
{
    PanelState state;
    panelInit(&state, "192.0.2.7", 55555, 0);
    const std::string connecting = state.status;
    ASSERT_TRUE(connectDue(state, 0));
    connectionPending(&state, 0);
    // While it waits nothing else starts, and the window says what it did.
    EXPECT_FALSE(connectDue(state, ConnectRetryMs + 1));
    EXPECT_EQ(state.status, connecting);
    EXPECT_FALSE(connectPatienceOver(state, ConnectPatienceMs - 1));
    EXPECT_TRUE(connectPatienceOver(state, ConnectPatienceMs));
    // The loop sleeps until then, not for ever.
    EXPECT_DOUBLE_EQ(nextWakeMs(state, 10), ConnectPatienceMs);
    // Every address let down: the retry schedule takes over again.
    connectionFailed(&state, "Connection timed out", ConnectPatienceMs);
    EXPECT_FALSE(connectPatienceOver(state, ConnectPatienceMs * 10));
    EXPECT_FALSE(connectDue(state, ConnectPatienceMs + 1));
    EXPECT_TRUE(connectDue(state, ConnectPatienceMs + ConnectRetryMs));
    // An answer ends the wait.
    connectionPending(&state, 5000);
    connectionMade(&state, 5010);
    EXPECT_FALSE(connectPatienceOver(state, 5000 + ConnectPatienceMs));
    EXPECT_EQ(state.phase, PhaseHandshake);
}

}  // namespace
