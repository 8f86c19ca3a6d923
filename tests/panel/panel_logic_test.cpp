// The panel's logic without a window: what each control and key sends,
// how a reply moves what the panel shows, the switching between amount and
// centre, the pace (never a backlog while a slider is dragged), the
// connection's phases, and record -> script text -> replay.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "tools/client/message_encode.h"
#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_logic.h"

namespace {

// A stand-in for the viewer on the far side of takeGroup: it answers each
// query with the next scripted reply, or, with none left, with the code the
// panel itself shows for what the query reports.
struct Wire {
    PanelState state;
    double now = 0;
    std::string sent;
    std::deque<std::string> replies;
};

std::string believedReply(const PanelState& state, const DueReply& due)
{
    int code = 499;
    if (due.purpose == ReplyForParameter)
        code = parameterCode(state, due.parameter);
    else if (due.purpose == ReplyForPoint && due.mode == ModeSurface)
        code = state.mirror.surface[due.point][due.coord];
    else if (due.purpose == ReplyForPoint)
        code = state.mirror.lattice[due.point][due.coord];
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", code);
    return digits;
}

// Sends everything the pace allows at the present time, answering every
// reply that is due at once.
void pump(Wire* wire)
{
    for (;;) {
        std::vector<Outgoing> group = takeGroup(&wire->state, wire->now);
        if (group.empty())
            return;
        for (const Outgoing& outgoing : group)
            wire->sent += encodeMessage(outgoing.command);
        for (const Outgoing& outgoing : group) {
            if (!outgoing.hasReply)
                continue;
            std::string reply = believedReply(wire->state, outgoing.reply);
            if (!wire->replies.empty()) {
                reply = wire->replies.front();
                wire->replies.pop_front();
            }
            replyArrived(&wire->state, reply, wire->now);
        }
    }
}

// Lets `ms` pass, sending what falls due on the way.
void advance(Wire* wire, double ms)
{
    double end = wire->now + ms;
    while (wire->now < end) {
        wire->now += 1;
        panelTick(&wire->state, wire->now);
        pump(wire);
    }
}

// A panel that has connected and been answered, its frame measured as 16 ms.
void readyWire(Wire* wire)
{
    panelInit(&wire->state, "127.0.0.1", 55555, 0);
    connectionMade(&wire->state, 0);
    std::vector<Outgoing> group = takeGroup(&wire->state, 0);
    for (const Outgoing& outgoing : group)
        wire->sent += encodeMessage(outgoing.command);
    replyArrived(&wire->state, "499", 10);
    replyArrived(&wire->state, "000", 26);
    wire->now = 100;
}

std::string sentAfter(Wire* wire, void (*act)(PanelState*))
{
    wire->sent.clear();
    act(&wire->state);
    advance(wire, 200);
    return wire->sent;
}

TEST(PanelConnection, TheStartStateAndTwoQueriesMakeSureTheViewerHearsThePanel)
{
    Wire wire;
    readyWire(&wire);
    EXPECT_EQ(wire.sent, "0000S000S000");
    EXPECT_EQ(wire.state.phase, PhaseReady);
    EXPECT_DOUBLE_EQ(wire.state.frameMs, 16);
    // Two queries: the amount is the edited parameter again, as in a fresh viewer.
    EXPECT_EQ(editedParameter(wire.state), 0);
    EXPECT_EQ(wire.state.mirror.centre, 499);
    // Only the set-mode is part of what was done.
    ASSERT_EQ(wire.state.recorded.size(), 1u);
    EXPECT_EQ(commandText(wire.state.recorded[0].command), "mode taper");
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

TEST(PanelControls, EachControlSendsItsMessage)
{
    struct Case {
        const char* what;
        void (*act)(PanelState*);
        const char* bytes;
    };
    const Case cases[] = {
        {"mode twist", [](PanelState* s) { chooseMode(s, ModeTwist); }, "0100"},
        {"taper again resets", [](PanelState* s) { chooseMode(s, ModeTaper); }, "0000"},
        {"free-form", [](PanelState* s) { chooseMode(s, ModeFfd); }, "0400"},
        {"no mode 5", [](PanelState* s) { chooseMode(s, 5); }, ""},
        {"solid", toggleSolid, "1000"},
        {"object", toggleObject, "2000"},
        {"overlay", toggleControls, "5000"},
        // The camera too is confirmed by the two queries in the taper mode.
        {"elevation", [](PanelState* s) { setElevation(s, 45); }, "3045S000S000"},
        {"turn", [](PanelState* s) { setAzimuth(s, 999); }, "4999S000S000"},
        {"turn clamps", [](PanelState* s) { setAzimuth(s, 1200); }, "4999S000S000"},
        {"the same code again", [](PanelState* s) { setAzimuth(s, 0); }, ""},
        // Taper, amount edited: a value, then the two queries that confirm it.
        {"taper amount", [](PanelState* s) { setParameter(s, 0, 600); }, "6600S000S000"},
        {"no points in taper", [](PanelState* s) { selectPoint(s, 5, 2); }, ""},
        {"quit", quitViewer, "Q000"},
    };
    for (const Case& test : cases) {
        Wire wire;
        readyWire(&wire);
        EXPECT_EQ(sentAfter(&wire, test.act), test.bytes) << test.what;
    }
}

TEST(PanelControls, AmountAndCentreAreSwitchedByTheQueryAndTheReplySetsTheSlider)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeBend);
    setParameter(&wire.state, 0, 250);
    advance(&wire, 100);
    wire.sent.clear();
    // The centre while the rate is edited: a query first, whose reply (the
    // centre the viewer holds) moves the slider; then the value.
    wire.replies = {"300", "249", "800"};
    setParameter(&wire.state, 1, 800);
    EXPECT_EQ(parameterCode(wire.state, 1), 800);
    advance(&wire, 100);
    EXPECT_EQ(wire.sent, "S0006800S000S000");
    EXPECT_EQ(editedParameter(wire.state), 1);
    // The confirming queries read 249 for the rate set with 250 (replies
    // truncate): the panel keeps what it set.
    EXPECT_EQ(parameterCode(wire.state, 0), 250);
    EXPECT_EQ(parameterCode(wire.state, 1), 800);

    // A switch by itself: the reply is the rate's code as the viewer holds it.
    wire.sent.clear();
    wire.replies = {"100"};
    switchParameter(&wire.state);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "S000");
    EXPECT_EQ(editedParameter(wire.state), 0);
    EXPECT_EQ(parameterCode(wire.state, 0), 100);
}

TEST(PanelControls, SelectingAPointShowsTheViewersDisplacement)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 50);
    wire.sent.clear();
    wire.replies = {"700"};
    selectPoint(&wire.state, 5, 2);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "S052");
    EXPECT_EQ(displacementCode(wire.state), 700);
    // A value is followed by a query of the same point, which changes nothing
    // and shows when the viewer has read it.
    wire.sent.clear();
    wire.replies = {"519"};
    setDisplacement(&wire.state, 520);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "6520S052");
    EXPECT_EQ(displacementCode(wire.state), 520);
    // Points outside the net are not offered.
    wire.sent.clear();
    selectPoint(&wire.state, 16, 0);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "");
    // The free-form lattice has 64.
    chooseMode(&wire.state, ModeFfd);
    selectPoint(&wire.state, 63, 2);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "0400S632");
    EXPECT_EQ(displacementCode(wire.state), 499);
}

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

TEST(PanelKeys, EveryActionHasAKey)
{
    struct Case {
        std::vector<int> keys;
        const char* bytes;
    };
    const Case cases[] = {
        {{'2'}, "0100"},
        {{'4', ']', ']', 'z'}, "0300S010S020S022"},
        {{'4', '[', 'y'}, "0300S150S151"},
        {{'4', KeyRight},
         "0300"
         "6500S000"},
        {{'5', KeyPageDown},
         "0400"
         "6489S000"},
        {{'w', 'o', 'c'}, "100020005000"},
        {{'e', KeyUp, 't', KeyPageUp},
         "3001S000S000"
         "4010S000S000"},
        {{'v', KeyLeft}, ""},  // the amount is at 0 already
        {{KeyRight}, "6001S000S000"},
        {{'a'}, "S000"},
        {{'3', 'a', KeyPageUp},
         "0200S000"
         "6509S000S000"},
        {{'q'}, ""},
        {{'q', 'n'}, ""},
        {{'q', 'y'}, "Q000"},
    };
    for (const Case& test : cases) {
        Wire wire;
        readyWire(&wire);
        wire.sent.clear();
        PanelUi ui;
        for (int key : test.keys) {
            EXPECT_TRUE(handlePanelKey(&wire.state, &ui, key)) << key;
            advance(&wire, 50);
        }
        EXPECT_EQ(wire.sent, test.bytes) << test.bytes;
    }
}

// The lines of a script's text, numbered as in its file.
std::vector<ScriptLine> scriptLines(const std::string& text)
{
    std::vector<ScriptLine> lines;
    size_t start = 0;
    for (int number = 1; start < text.size(); ++number) {
        size_t end = text.find('\n', start);
        addScriptLine(&lines, number, text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The messages of a script's lines as a fresh viewer would get them.
std::string scriptBytes(const std::string& text, std::vector<std::string>* problems)
{
    std::vector<ScriptLine> lines = scriptLines(text);
    EXPECT_TRUE(checkScript(ViewerModel(), &lines, problems));
    std::string bytes;
    for (const ScriptLine& line : lines)
        bytes += encodeMessage(line.command);
    return bytes;
}

TEST(PanelRecord, TheRecordedScriptReplaysTheSameBytesAtThePaceTheyWereMade)
{
    Wire wire;
    readyWire(&wire);
    std::string done = "0000";  // the start state of the handshake
    wire.sent.clear();
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 400);
    selectPoint(&wire.state, 5, 2);
    advance(&wire, 30);
    setDisplacement(&wire.state, 520);
    advance(&wire, 30);
    setDisplacement(&wire.state, 560);
    advance(&wire, 1200);
    toggleSolid(&wire.state);
    advance(&wire, 20);
    chooseMode(&wire.state, ModeTaper);
    setParameter(&wire.state, 1, 900);
    advance(&wire, 100);
    done += "0300S0526520"
            "6560"
            "1000"
            "0000S000"
            "6900";

    std::string text = recordedScript(wire.state);
    std::vector<std::string> problems;
    EXPECT_EQ(scriptBytes(text, &problems), done) << text;
    EXPECT_TRUE(problems.empty());
    // The pauses are in it: the 400 ms before the select, the second and a
    // bit before the solid.
    EXPECT_NE(text.find("mode surface\nwait 400\nselect 5 z\n"), std::string::npos) << text;
    EXPECT_NE(text.find("value 560\nwait 12"), std::string::npos) << text;
    EXPECT_NE(text.find("solid\n"), std::string::npos) << text;

    // Played back through a panel of its own, the script sends the same.
    Wire replay;
    readyWire(&replay);
    replay.sent.clear();
    std::vector<ScriptLine> lines = scriptLines(text);
    ASSERT_TRUE(playScript(&replay.state, "recorded", lines, &problems));
    advance(&replay, 3000);
    EXPECT_EQ(replay.sent, done);
    EXPECT_FALSE(replay.state.player.playing);
}

TEST(PanelRecord, AScriptWithABadLineIsShownAndNothingIsSent)
{
    Wire wire;
    readyWire(&wire);
    wire.sent.clear();
    std::vector<ScriptLine> lines;
    addScriptLine(&lines, 1, "mode twist");
    addScriptLine(&lines, 2, "value 300");
    addScriptLine(&lines, 3, "query");
    addScriptLine(&lines, 5, "select 3 x");
    std::vector<std::string> problems;
    EXPECT_FALSE(playScript(&wire.state, "bad", lines, &problems));
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].rfind("line 3: query: the twist mode never answers", 0), 0u);
    EXPECT_EQ(problems[1].rfind("line 5: select 3 x: ", 0), 0u);
    advance(&wire, 500);
    EXPECT_EQ(wire.sent, "");
    EXPECT_FALSE(wire.state.player.playing);
}

TEST(PanelRecord, APlayedScriptsRepliesAndMarksAreShownAndItsStateFollowed)
{
    Wire wire;
    readyWire(&wire);
    wire.sent.clear();
    std::vector<ScriptLine> lines;
    const char* const text[] = {"mode surface",
                                "select 5 z",
                                "value 520",
                                "mark bulge",
                                "wait 200",
                                "select 5 z",
                                "sweep elevation 0 30 10 20"};
    int number = 1;
    for (const char* line : text)
        addScriptLine(&lines, number++, line);
    std::vector<std::string> problems;
    ASSERT_TRUE(playScript(&wire.state, "bulge", lines, &problems));
    // While it plays, the controls leave the viewer to the script.
    toggleSolid(&wire.state);
    wire.replies = {"499", "519"};
    advance(&wire, 150);
    EXPECT_EQ(wire.sent, "0300S0526520");
    advance(&wire, 400);
    EXPECT_EQ(wire.sent, "0300S0526520S052"
                         "3000301030203030");
    EXPECT_FALSE(wire.state.player.playing);
    EXPECT_EQ(wire.state.mirror.elevation, 30);
    EXPECT_EQ(displacementCode(wire.state), 520);
    std::string log;
    for (const std::string& line : wire.state.log)
        log += line + "\n";
    EXPECT_NE(log.find("mark bulge\nreply 519\nscript bulge done\n"), std::string::npos) << log;
}

TEST(PanelNumbers, CodesAreShownAsTheValuesTheViewerMakesOfThem)
{
    EXPECT_NEAR(parameterValue(ModeTaper, 0, 500), 0.5005, 1e-4);
    EXPECT_NEAR(parameterValue(ModeTaper, 1, 0), -2.0, 1e-9);
    EXPECT_NEAR(parameterValue(ModeBend, 1, 999), 2.0, 1e-6);
    EXPECT_NEAR(parameterValue(ModeBend, 0, 999), 0.5, 1e-6);
    EXPECT_NEAR(parameterValue(ModeTwist, 0, 999), 90.0, 1e-3);
    EXPECT_NEAR(displacementValue(0), -4.99, 1e-9);
    EXPECT_NEAR(displacementValue(999), 5.0, 1e-9);
    EXPECT_EQ(reconcileCode(520, 519), 520);
    EXPECT_EQ(reconcileCode(520, 520), 520);
    EXPECT_EQ(reconcileCode(520, 518), 518);
    EXPECT_EQ(reconcileCode(0, 999), 999);
}

TEST(PanelRecord, SaveWritesTheScriptAndPlayReadsItBack)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeFfd);
    advance(&wire, 50);
    PanelUi ui;
    ui.scriptFile = ::testing::TempDir() + "panel_session.txt";
    saveScriptFile(&wire.state, &ui);
    EXPECT_NE(ui.notice.find("saved 2 commands"), std::string::npos) << ui.notice;
    FILE* file = std::fopen(ui.scriptFile.c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::vector<ScriptLine> lines;
    readScript(file, &lines);
    std::fclose(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "mode ffd");
    wire.sent.clear();
    playScriptFile(&wire.state, &ui);
    advance(&wire, 500);
    EXPECT_EQ(wire.sent, "00000400");
    std::remove(ui.scriptFile.c_str());
    ui.scriptFile = "/nonexistent/folder/x.txt";
    saveScriptFile(&wire.state, &ui);
    EXPECT_NE(wire.state.error.find("cannot write /nonexistent/folder/x.txt"), std::string::npos);
    EXPECT_EQ(ui.notice, "") << "a failed save still says an earlier one succeeded";
    // A save that works after one that failed leaves no error on show, but
    // an error of the link stays.
    ui.scriptFile = ::testing::TempDir() + "panel_session.txt";
    saveScriptFile(&wire.state, &ui);
    EXPECT_EQ(wire.state.error, "");
    EXPECT_NE(ui.notice.find("saved"), std::string::npos) << ui.notice;
    wire.state.error = "connection lost: the viewer has gone away";
    saveScriptFile(&wire.state, &ui);
    EXPECT_EQ(wire.state.error, "connection lost: the viewer has gone away");
    std::remove(ui.scriptFile.c_str());
}

}  // namespace
