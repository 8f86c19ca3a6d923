#include <string>

#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control_test_support.h"
#include "socket_pair.h"

namespace {

class DispatchTest : public ControlLinkTest {};

using DispatchDeathTest = DispatchTest;

TEST_F(DispatchDeathTest, QuitByteEndsTheProgramWithStatusZeroWhateverFollows)
{
    for (const std::string& bytes : {std::string("Q", 1), std::string("Q000"), std::string("Q999"),
                                     std::string("QS\x80\xff")}) {
        SCOPED_TRACE(bytes);
        EXPECT_EXIT(
            {
                quitExpected = true;
                deliver(bytes);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(DispatchTest, LowerCaseLettersAreNotQueriesOrQuits)
{
    deliver("0300");
    const SceneState before = scene;
    for (const char* bytes : {"q000", "s052", "qqqq", "s000"}) {
        EXPECT_EQ(query(bytes), "") << bytes;
        EXPECT_TRUE(sameScene(scene, before)) << bytes;
    }
}

TEST_F(DispatchTest, StatusByteGoesToTheQueryWithTheRawBytes)
{
    deliver("0300");
    EXPECT_EQ(query("S052"), "499");
    EXPECT_EQ(scene.selPoint, 5);
    EXPECT_EQ(scene.selCoord, 2);

    // The bytes after 'S' arrive undecoded: 0x80 still reads as -176 there.
    EXPECT_EQ(query("S\x80"
                    "12"),
              "");
    EXPECT_EQ(scene.selPoint, -1759);
    EXPECT_EQ(scene.selCoord, 2);

    // What a short read left out is NUL.
    EXPECT_EQ(query(std::string("S1", 2)), "");
    EXPECT_EQ(scene.selPoint, 10 - 48);
    EXPECT_EQ(scene.selCoord, -48);
}

TEST_F(DispatchTest, OtherBytesAreDecodedAndApplied)
{
    deliver("3360");
    EXPECT_EQ(scene.elevationDeg, 360.0f);
    deliver(" 3  ");
    EXPECT_EQ(scene.mode, ModeSurface);
    EXPECT_EQ(scene.elevationDeg, 0.0f);
    deliver("6999");
    EXPECT_EQ(scene.surfaceCurrent[0].x, 2.0f);
    deliver(std::string("5", 1));
    EXPECT_EQ(scene.showControls, 0);
    EXPECT_EQ(capturedReplies, "");
}

TEST_F(DispatchTest, TheAllZeroBufferOfAClosedPeerChangesNothing)
{
    for (const char* mode : {"0000", "0300", "0400"}) {
        deliver(mode);
        const SceneState before = scene;
        const unsigned char closed[MessageLength + 1] = {0, 0, 0, 0, 0};
        for (int pass = 0; pass < 3; ++pass) {
            handleControlMessage(closed);
        }
        EXPECT_TRUE(sameScene(scene, before)) << mode;
        EXPECT_EQ(capturedReplies, "");
    }
}

// The socket steps of the shutdown on a real connection. A second handle on
// the same socket keeps it open after the close, so the end of stream that the
// peer sees comes from the shutdown of the sending side alone.
TEST(ControlLinkClose, ShutsTheSendingSideDownThenClosesTheHandle)
{
    const SocketPair pair = connectedPair();
    ASSERT_NE(pair.ours, InvalidSocket);
    const int second = ::dup(pair.ours);
    controlSocket = pair.ours;

    closeControlLink();
    bool ended = false;
    EXPECT_EQ(drainPeer(pair.peer, &ended), "");
    EXPECT_TRUE(ended) << "the peer saw no end of stream";
    EXPECT_FALSE(isOpen(pair.ours)) << "the handle was not closed";
    EXPECT_EQ(controlSocket, InvalidSocket);

    // Once closed, another call has nothing to act on.
    closeControlLink();
    EXPECT_EQ(controlSocket, InvalidSocket);
    EXPECT_TRUE(isOpen(second));
    socketClose(second);
    socketClose(pair.peer);
}

}  // namespace
