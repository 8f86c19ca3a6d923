/*
 * Feeds raw four-byte messages to handleControlMessage and checks what the first byte selects: 'Q'
 * exits, 'S' hands the other three bytes undecoded to the query, and other bytes are decoded and
 * applied to the scene. Outcomes are read from the global scene and the captured replies, which
 * the fixture resets, so within a test each message builds on the ones before it.
 */
#include <string>

#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control_test_support.h"

namespace {

class DispatchTest : public ControlLinkTest {};

using DispatchDeathTest = DispatchTest;

TEST_F(DispatchDeathTest, QuitByteEndsTheProgramWithStatusZeroWhateverFollows)
{
    for (const std::string& bytes : {std::string("Q", 1), std::string("Q000"), std::string("Q999"),
                                     std::string("QS\x80\xff")}) {
        SCOPED_TRACE(bytes);
        // The statement runs in a child process, so quitExpected stays false in the parent;
        // without it the exit guard would end the child with 99.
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
    // A space decodes as 0, so this is 0300, which also resets the elevation.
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
        // A NUL decodes to 0 - 48, so the kind is -48 and not the 0 that sets the mode.
        const unsigned char closed[MessageLength + 1] = {0, 0, 0, 0, 0};
        for (int pass = 0; pass < 3; ++pass) {
            handleControlMessage(closed);
        }
        EXPECT_TRUE(sameScene(scene, before)) << mode;
        EXPECT_EQ(capturedReplies, "");
    }
}

}  // namespace
