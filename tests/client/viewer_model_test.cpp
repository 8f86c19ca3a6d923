// The client's model of the viewer against the viewer's own control code:
// the same messages go to both, and after each one the model must say what
// the viewer holds and whether it answered. Random bytes are included, since
// the hub follows whatever its clients send.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "control/command_handling.h"
#include "control/control_server.h"
#include "control/message_format.h"
#include "scene/scene_state.h"
#include "protocol/watch_lines.h"
#include "tools/client/viewer_model.h"

namespace {

using namespace std::string_literals;

int repliesSent = 0;

void countReply(const char*, int)
{
    ++repliesSent;
}

void freshScene()
{
    scene = SceneState{};
    scene.showTorus = 1;
    scene.showControls = 1;
    resetSceneFully();
}

void deliver(const std::string& message)
{
    unsigned char buffer[5] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, message.data(), 4);
    handleControlMessage(buffer);
}

// The amount as a fresh viewer stores it for the model's code, set through
// the viewer's own handling.
float amountFor(int mode, int code)
{
    const SceneState kept = scene;
    freshScene();
    deliver(std::string{'0', static_cast<char>('0' + mode), '0', '0'});
    // The code as the value of decoded digits, since it may lie beyond
    // what three digit bytes give.
    applyCommand(CommandMessage{6, 0, 0, code});
    const float amount = scene.amount;
    scene = kept;
    return amount;
}

void expectSame(const ViewerModel& model, const std::string& after)
{
    ASSERT_TRUE(model.known) << after;
    EXPECT_EQ(model.mode, scene.mode) << after;
    EXPECT_EQ(model.solid, scene.solid) << after;
    EXPECT_EQ(model.torus, scene.showTorus) << after;
    EXPECT_EQ(model.controls, scene.showControls) << after;
    EXPECT_EQ(static_cast<float>(model.elevation), scene.elevationDeg) << after;
    EXPECT_EQ(static_cast<float>(model.azimuth), scene.azimuthDeg) << after;
    EXPECT_EQ(model.centreSelected, scene.centreSelected) << after;
    EXPECT_EQ(model.selPoint, scene.selPoint) << after;
    EXPECT_EQ(model.selCoord, scene.selCoord) << after;
    if (model.mode >= ModeTaper && model.mode <= ModeBend && model.centreSelected == 0) {
        EXPECT_EQ(amountFor(model.mode, model.amount), scene.amount) << after;
    }
    for (int point = 0; point < SurfacePointCount; ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord) {
            const float rest = *netCoordinate(scene.surfaceRest, SurfacePointCount, point, coord);
            EXPECT_EQ(protocolNetCoordinate(rest, model.surface[point * 3 + coord]),
                      *netCoordinate(scene.surfaceCurrent, SurfacePointCount, point, coord))
                << after << ": surface point " << point << " coordinate " << coord;
        }
    }
    for (int point = 0; point < LatticePointCount; ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord) {
            const float rest = *netCoordinate(scene.latticeRest, LatticePointCount, point, coord);
            EXPECT_EQ(protocolNetCoordinate(rest, model.lattice[point * 3 + coord]),
                      *netCoordinate(scene.latticeCurrent, LatticePointCount, point, coord))
                << after << ": lattice point " << point << " coordinate " << coord;
        }
    }
}

// Sends each message to the viewer's code and to the model, checking the
// reply and the state after every one.
void followAlongside(const std::vector<std::string>& messages)
{
    freshScene();
    replySender = countReply;
    ViewerModel model;
    std::string history;
    for (const std::string& message : messages) {
        ASSERT_EQ(message.size(), 4u) << watchEscape(message);
        history += watchEscape(message) + " ";
        const ReplyExpectation due = messageReply(model, message);
        repliesSent = 0;
        deliver(message);
        followMessage(&model, message);
        EXPECT_EQ(due == ReplyOne ? 1 : 0, repliesSent) << history;
        expectSame(model, history);
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    replySender = sendReplyOnControlSocket;
}

TEST(ViewerModelFollowing, EveryKindOfMessageLeavesTheModelWhereTheViewerIs)
{
    const std::vector<std::vector<std::string>> sequences = {
        // Toggles, the camera, and a mode change resetting the camera and
        // the overlay but not solid or the object.
        {"1000", "2000", "5000", "3360", "4720", "0200", "1999", "5 12"},
        // Taper: queries switch amount and centre; values go to the one
        // selected; a mode change zeroes both.
        {"6500", "S000", "6800", "S999", "6999", "0000", "6007", "0100", "S000", "6321"},
        // The patch and the lattice: selections inside and outside the net,
        // values on each, and a visit to another mode keeping the net.
        {"0300", "S052", "6520", "S161", "6900", "S053", "6100", "0000", "0400", "S632", "6700",
         "S640", "6001", "S00\x7f", "6123"},
        // A mode outside 0 ... 4 resets everything and answers nothing.
        {"0300", "S101", "6999", "0900", "S000", "6555", " 300", "S101"},
        // Bytes that are not digits: values far outside 0 ... 999.
        {"3\xff\x00\x01"s, "0\xfe  ", "0 0\x80", "6:00", "S000", "6\x80\x80\x80", "0400",
         "S\x00\x00"
         "1"s,
         "6999", "0300", "S0\x00\x00"s},
    };
    for (const std::vector<std::string>& sequence : sequences) {
        followAlongside(sequence);
    }
}

TEST(ViewerModelFollowing, RandomMessagesOfLikelyAndUnlikelyBytes)
{
    // Mostly the bytes messages are made of, now and then any byte, so that
    // the modes with nets and their selections come up often.
    const std::string likely = "0123456S  0034569";
    std::mt19937 random(1729);
    std::vector<std::string> messages;
    for (int at = 0; at < 3000; ++at) {
        std::string message(4, '0');
        for (char& byte : message) {
            byte = random() % 8 == 0 ? static_cast<char>(random() % 256)
                                     : likely[random() % likely.size()];
        }
        if (message[0] == 'Q') {
            message[0] = 'q';
        }
        messages.push_back(message);
    }
    followAlongside(messages);
}

TEST(ViewerModelFollowing, NothingChangesAfterQuitAndUnknownStateAnswersMaybe)
{
    ViewerModel model;
    followMessage(&model, "Q000");
    EXPECT_TRUE(model.ended);
    followMessage(&model, "1000");
    EXPECT_EQ(model.solid, 0);
    EXPECT_EQ(messageReply(model, "S000"), ReplyNone);

    ViewerModel unknown;
    unknown.known = false;
    EXPECT_EQ(messageReply(unknown, "S052"), ReplyMaybe);
    followMessage(&unknown, "0300");
    EXPECT_TRUE(unknown.known);
    EXPECT_EQ(messageReply(unknown, "S052"), ReplyOne);
    EXPECT_EQ(messageReply(unknown, "S162"), ReplyNone);
}

}  // namespace
