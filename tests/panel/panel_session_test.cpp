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
#include "tools/client/png_file.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_files.h"
#include "tools/panel/panel_keys.h"
#include "tools/panel/panel_link.h"
#include "tools/panel/panel_outbox.h"
#include "tools/panel/panel_session.h"

namespace {

// Drives a PanelState by hand, with no socket or clock: the tests build watch lines as text, feed
// them to sessionBytes with a made-up time in milliseconds, and then read the model, log, error,
// outbox and picture list. Most of them begin from joined, which plays a whole join as client 2
// beside another client 1. The picture tests go one step further through askedForAPicture, which
// leaves one request waiting for its answer. Tests that save write into their own folder under the
// test temp directory and clear it themselves.
const char* const Me = "127.0.0.1:40312";

// A panel connected to a hub on 55556 whose watch has told `model`.
PanelState joined(const ViewerModel& model)
{
    PanelState state;
    panelInit(&state, "127.0.0.1", 55556, 0);
    connectionMade(&state, 10);
    sessionWatchOpened(&state, Me, 10);
    // The order is that of a join: greeting, state, the clients present, then the line that ends
    // it. The second client line carries the address given to sessionWatchOpened, which is how the
    // panel learns that it is client 2 and not client 1.
    std::string lines = watchGreetingLine("127.0.0.1:55555") + watchStateLines(model) +
                        watchClientLine(1, "127.0.0.1:39000") + watchClientLine(2, Me) +
                        watchReadyLine();
    // The lines arrive as one block, so sessionBytes has to split them itself.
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
    // One above 65535 is no valid port, so the answer is 0, meaning there is none.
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
    // The record starts from the state told at the join, so what was set before the panel came is
    // part of a saved session.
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
    // sessionSent notes each message as sent but not yet seen forwarded. Without that note the
    // echoes fed in below could not be told from new changes.
    for (const Outgoing& outgoing : takeGroup(&state, 100)) {
        sent.push_back(encodeMessage(outgoing.command));
        sessionSent(&state, sent.back());
    }
    ASSERT_EQ(sent.front(), "3040");
    // Another client's message forwarded before the panel's own.
    sessionBytes(&state, watchSendLine(1, "2000"), 110);
    EXPECT_EQ(state.model.elevation, 40) << "the panel's own message is not seen yet";
    EXPECT_EQ(state.model.torus, 0);
    // The echoes come back under client number 2, in the order sent. Each one settles an entry in
    // unechoed; applying the toggle again while settling them would turn torus back on.
    for (const std::string& message : sent)
        sessionBytes(&state, watchSendLine(2, message), 120);
    EXPECT_EQ(state.model.elevation, 40);
    EXPECT_EQ(state.model.torus, 0) << "a toggle followed once";
    EXPECT_TRUE(state.session.follower.unechoed.empty());
    // Someone else turns the camera afterwards: the panel shows it.
    sessionBytes(&state, watchSendLine(1, "3070"), 130);
    // With nothing left unechoed, another client's elevation replaces the panel's own 40.
    EXPECT_EQ(state.model.elevation, 70);
}

TEST(PanelSession, AWatchThatBreaksOffLeavesTheStateUntrusted)
{
    PanelState state = joined(ViewerModel());
    sessionWatchLost(&state, 50);
    // Changes made after the break would go unseen, so the model no longer counts as known, even
    // though the panel had joined properly.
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
    // Files left by a run that stopped early would upset the count of two at the end.
    std::filesystem::remove_all(folder);
    state.ui.sessionsFolder = folder;
    sessionBytes(&state, watchSendLine(1, "S101"), 30);
    // A refused message changed nothing in the session, so Q000 must leave no line in the saved
    // text.
    sessionBytes(&state, watchRefuseLine(1, "Q000"), 40);
    sessionBytes(&state, watchSendLine(2, "6800"), 45);
    // 395 - 45 = 350, which becomes "wait 350". The 15 ms between the messages at 30 and 45 gives
    // no wait line.
    sessionBytes(&state, watchSendLine(1, "3045"), 395);
    // The second round expects the same text, so saving must not use up or alter the record.
    for (int again = 0; again < 2; ++again) {
        EXPECT_TRUE(handlePanelKey(&state, 'd'));
        ASSERT_EQ(state.error, "");
        const std::string saved = "saved the session as ";
        // rfind with position 0 can match only at the start, so this checks that the log line
        // begins with the words; the rest of the line is the path.
        ASSERT_EQ(state.log.back().rfind(saved, 0), 0u) << state.log.back();
        const std::string path = state.log.back().substr(saved.size());
        EXPECT_EQ(std::filesystem::path(path).parent_path(), std::filesystem::path(folder));
        std::ifstream file(path);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // S101 reads as point 10, coordinate 1, hence "select 10 y". The lines from client 1 and
        // client 2 stand together in the order the hub forwarded them, after the state at the
        // join.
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
    // This goes to the notice, not the error, and the folder must not be created when there is
    // nothing to save.
    EXPECT_NE(state.ui.notice.find("--launch"), std::string::npos) << state.ui.notice;
    EXPECT_FALSE(std::filesystem::exists(state.ui.sessionsFolder));
}

// The .png files in `folder`.
std::vector<std::string> picturesIn(const std::string& folder)
{
    std::vector<std::string> found;
    // Given an error_code, the iterator of a folder that does not exist is simply at its end, so a
    // folder never created counts as holding no pictures instead of throwing.
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path().string());
    return found;
}

std::string smallPng()
{
    RgbPicture picture;
    picture.width = 2;
    picture.height = 1;
    // Three bytes a pixel: one red, then one blue, 2 * 1 * 3 = 6 in all.
    picture.rgb = {255, 0, 0, 0, 0, 255};
    std::string png;
    std::string why;
    // EXPECT, because the ASSERT macros return without a value and cannot stand in a function that
    // returns a string.
    EXPECT_TRUE(encodePng(picture, &png, &why)) << why;
    return png;
}

// A joined panel in surface mode that has asked for a picture once its
// queue has gone, the hub having had 7 of its messages by then.
PanelState askedForAPicture(const std::string& folder)
{
    ViewerModel model;
    followMessage(&model, "0300");
    PanelState state = joined(model);
    std::filesystem::remove_all(folder);
    state.ui.picturesFolder = folder;
    // An empty entry is enough to keep the queue busy, so that the request has something to wait
    // for.
    state.outbox.push_back(Outgoing());
    takePicture(&state);
    EXPECT_EQ(state.log.back(), "asking the hub for a picture");
    // Not while something queued before the press waits to go.
    EXPECT_EQ(sessionPictureLines(&state, 6), "");
    state.outbox.clear();
    EXPECT_EQ(sessionPictureLines(&state, 7), watchPictureAskLine(2, 7));
    // The request line is given out once only. The later count of 9 neither repeats it nor changes
    // the 7 it was asked with.
    EXPECT_EQ(sessionPictureLines(&state, 9), "");
    return state;
}

TEST(PanelSession, APictureThroughTheHubIsWrittenFromTheAnswerToItsOwnRequest)
{
    const std::string folder = ::testing::TempDir() + "panel_hub_pictures";
    PanelState state = askedForAPicture(folder);
    const std::string png = smallPng();
    // Answers to another client's request, or to another count, are not its.
    sessionBytes(&state, watchPictureLine(1, 7, png), 30);
    sessionBytes(&state, watchPictureLine(2, 6, png), 30);
    EXPECT_TRUE(picturesIn(folder).empty());
    // Both strangers' answers leave the request waiting: the first has the wrong client, the
    // second the wrong count.
    EXPECT_EQ(state.session.pictures.size(), 1u);
    sessionBytes(&state, watchPictureLine(2, 7, png), 40);
    const std::vector<std::string> saved = picturesIn(folder);
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(state.log.back(), "saved picture " + saved[0]);
    EXPECT_NE(saved[0].find("-surface.png"), std::string::npos) << saved[0];
    std::ifstream file(saved[0], std::ios::binary);
    // Read in binary, so that no line-end translation on Windows can alter the bytes compared.
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()),
              png);
    EXPECT_EQ(state.error, "");
    EXPECT_TRUE(state.session.pictures.empty());
    std::filesystem::remove_all(folder);
}

TEST(PanelSession, APictureThatFailsSaysWhyAndWritesNothing)
{
    const std::string folder = ::testing::TempDir() + "panel_hub_pictures_failed";
    struct Case {
        const char* what;
        void (*fail)(PanelState* state);
        const char* said;
    };
    // Each case ends the one waiting request in its own way. The lambdas capture nothing, which
    // lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"the hub fails it",
         [](PanelState* state) {
             sessionBytes(state, watchPictureFailedLine(2, 7, "no window here"), 30);
         },
         "cannot save a picture: the hub could not take it: no window here"},
        {"the PNG is cut short",
         [](PanelState* state) {
             const std::string png = smallPng();
             // The last four bytes of a PNG are the checksum of its closing chunk, so the picture
             // data itself is still complete here.
             sessionBytes(state, watchPictureLine(2, 7, png.substr(0, png.size() - 4)), 30);
         },
         "cannot save a picture: the hub's picture is no whole PNG file"},
        {"no answer in time",
         [](PanelState* state) {
             // The wake time is the moment the request expires: one millisecond earlier it still
             // waits, and at that time it is given up.
             sessionPictureTick(state, sessionPictureWakeMs(*state) - 1);
             EXPECT_EQ(state->session.pictures.size(), 1u);
             sessionPictureTick(state, sessionPictureWakeMs(*state));
         },
         "cannot save a picture: the hub did not answer within 30 s"},
        {"the watch breaks off", [](PanelState* state) { sessionWatchLost(state, 30); },
         "(The picture asked of it did not come.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelState state = askedForAPicture(folder);
        c.fail(&state);
        EXPECT_NE(state.error.find(c.said), std::string::npos) << state.error;
        EXPECT_TRUE(state.session.pictures.empty());
        EXPECT_TRUE(picturesIn(folder).empty());
        // A negative wake time means that no request is waiting, so there is nothing to wake for.
        EXPECT_LT(sessionPictureWakeMs(state), 0);
    }
    std::filesystem::remove_all(folder);
}

TEST(PanelSession, APictureBeforeTheJoinOrBeyondFourWaitingIsRefused)
{
    PanelState alone;
    panelInit(&alone, "127.0.0.1", 55556, 0);
    sessionAskPicture(&alone, 0);
    EXPECT_NE(alone.error.find("not yet joined"), std::string::npos) << alone.error;
    EXPECT_TRUE(alone.session.pictures.empty());
    PanelState state = joined(ViewerModel());
    for (int asked = 0; asked < 4; ++asked)
        sessionAskPicture(&state, 0);
    EXPECT_EQ(state.error, "");
    sessionAskPicture(&state, 0);
    EXPECT_NE(state.error.find("4 are on their way"), std::string::npos) << state.error;
    // The fifth request is turned away without pushing out any of the four already waiting.
    EXPECT_EQ(state.session.pictures.size(), 4u);
}

}  // namespace
