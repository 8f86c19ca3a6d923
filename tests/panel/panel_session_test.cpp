// Following a session through the hub's watch lines: the state the hub
// tells at the join, the others' messages, this panel's own messages seen
// forwarded, and a watch that breaks off.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/watch_lines.h"
#include "tools/client/watch_state.h"
#include "tools/client/message_encode.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_session.h"

namespace {

const char* const Me = "127.0.0.1:40312";

// A panel connected to a hub on 55556 whose watch has told `model`.
PanelState joined(const ViewerModel& model)
{
    PanelState state;
    panelInit(&state, "127.0.0.1", 55556, 0);
    connectionMade(&state, 10);
    sessionWatchOpened(&state, Me, 10);
    std::string lines = watchGreetingLine("127.0.0.1:55555") + watchStateLines(model) +
                        watchClientLine(1, "127.0.0.1:39000") + watchClientLine(2, Me) +
                        watchReadyLine();
    sessionBytes(&state, lines, 20);
    return state;
}

TEST(PanelSession, TheWatchIsLookedForWhereTheSessionsRulesPutIt)
{
    // A launched session's hub on the viewer's port, a hand-started one's
    // on its own: the same watch. Any other port has it one up.
    EXPECT_EQ(watchPortFor(55555), 55557);
    EXPECT_EQ(watchPortFor(55556), 55557);
    EXPECT_EQ(watchPortFor(6000), 6001);
    EXPECT_EQ(watchPortFor(65535), 0);
}

TEST(PanelSession, AJoinStartsFromTheSessionsStateAndSendsNothing)
{
    ViewerModel model;
    followMessage(&model, "0300");  // surface
    followMessage(&model, "1000");  // solid
    followMessage(&model, "3030");  // elevation 30
    PanelState state = joined(model);
    EXPECT_EQ(state.phase, PhaseReady);
    EXPECT_EQ(state.session.follower.me, 2);
    EXPECT_EQ(state.model.mode, ModeSurface);
    EXPECT_EQ(state.model.solid, 1);
    EXPECT_EQ(state.model.elevation, 30);
    // A start state sent now would reset what the others set up.
    EXPECT_TRUE(state.outbox.empty());
    EXPECT_EQ(state.recordFrom.mode, ModeSurface);
}

TEST(PanelSession, TheOthersMessagesMoveThePanelAndItsOwnAreNotFollowedTwice)
{
    PanelState state = joined(ViewerModel());
    sessionBytes(&state, watchSendLine(1, "0200"), 30);
    EXPECT_EQ(state.model.mode, ModeBend);
    ASSERT_FALSE(state.log.empty());
    EXPECT_EQ(state.log.back(), "client 1 sent 0200");

    // The panel's own elevation: shown at once, sent, then seen forwarded.
    setElevation(&state, 40);
    EXPECT_EQ(state.model.elevation, 40);
    std::vector<std::string> sent;
    for (const Outgoing& outgoing : takeGroup(&state, 100)) {
        sent.push_back(encodeMessage(outgoing.command));
        sessionSent(&state, sent.back());
    }
    ASSERT_EQ(sent.front(), "3040");
    // Another client's message forwarded before the panel's own.
    sessionBytes(&state, watchSendLine(1, "2000"), 110);
    EXPECT_EQ(state.model.elevation, 40) << "the panel's own message is not seen yet";
    EXPECT_EQ(state.model.torus, 0);
    for (const std::string& message : sent)
        sessionBytes(&state, watchSendLine(2, message), 120);
    EXPECT_EQ(state.model.elevation, 40);
    EXPECT_EQ(state.model.torus, 0) << "a toggle followed once";
    EXPECT_TRUE(state.session.follower.unechoed.empty());
    // Someone else turns the camera afterwards: the panel shows it.
    sessionBytes(&state, watchSendLine(1, "3070"), 130);
    EXPECT_EQ(state.model.elevation, 70);
}

TEST(PanelSession, AWatchThatBreaksOffLeavesTheStateUntrusted)
{
    PanelState state = joined(ViewerModel());
    sessionWatchLost(&state, 50);
    EXPECT_FALSE(state.model.known);
    EXPECT_NE(state.error.find("watch"), std::string::npos);
    EXPECT_FALSE(sessionFollowing(state));
}

TEST(PanelSession, SaveSessionWritesEveryClientsPartFromTheStateAtTheJoin)
{
    ViewerModel model;
    followMessage(&model, "0300");  // surface, set before this panel came
    PanelState state = joined(model);
    const std::string folder = ::testing::TempDir() + "panel_sessions";
    std::filesystem::remove_all(folder);
    state.ui.sessionsFolder = folder;
    sessionBytes(&state, watchSendLine(1, "S101"), 30);
    sessionBytes(&state, watchRefuseLine(1, "Q000"), 40);
    sessionBytes(&state, watchSendLine(2, "6800"), 45);
    sessionBytes(&state, watchSendLine(1, "3045"), 395);
    for (int again = 0; again < 2; ++again) {
        EXPECT_TRUE(handlePanelKey(&state, 'd'));
        ASSERT_EQ(state.error, "");
        const std::string saved = "saved the session as ";
        ASSERT_EQ(state.log.back().rfind(saved, 0), 0u) << state.log.back();
        const std::string path = state.log.back().substr(saved.size());
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder));
        std::ifstream file(path);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.substr(text.find("\nmode surface\n")),
                  "\nmode surface\nsolid off\nobject torus\ncontrols on\n"
                  "select 10 y\nvalue 800\nwait 350\nelevation 45\n");
        EXPECT_EQ(text.rfind("# A Plasticarium session at the hub 127.0.0.1:55556", 0), 0u);
    }
    // Two saves in the same second: two files, neither over the other.
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.path().extension() == ".txt";
    EXPECT_EQ(files, 2u);
    std::filesystem::remove_all(folder);
}

TEST(PanelSession, SaveSessionWithoutASessionSaysWhereOneIs)
{
    PanelState state;
    panelInit(&state, "127.0.0.1", 55555, 0);
    state.ui.sessionsFolder = ::testing::TempDir() + "panel_no_sessions";
    saveSessionFile(&state);
    EXPECT_NE(state.ui.notice.find("--launch"), std::string::npos) << state.ui.notice;
    EXPECT_FALSE(std::filesystem::exists(state.ui.sessionsFolder));
}

}  // namespace
