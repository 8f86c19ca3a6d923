// The session follower: the state lines of a model and back, and what the
// follower makes of a watch's lines, in whatever pieces they come.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/watch_lines.h"
#include "tools/client/session_follow.h"
#include "tools/client/watch_state.h"

namespace {

using namespace std::string_literals;

const char* const Me = "127.0.0.1:40312";

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// Every byte of `text` handed over on its own: lines come whole all the same.
void feedByteByByte(SessionFollower* follower, const std::string& text)
{
    for (char c : text) {
        followerTake(follower, std::string(1, c));
        std::string line;
        while (followerNextLine(follower, &line)) {
            followerLine(follower, line);
        }
    }
}

TEST(WatchState, TheStateLinesGiveBackTheModel)
{
    ViewerModel model;
    for (const std::string& message :
         {"1000"s, "2000"s, "3045"s, "4\xff\x00\x01"s, "0400"s, "S632"s, "6720"s, "0300"s, "S151"s,
          "6001"s, "S991"s, "0200"s, "S000"s, "6333"s}) {
        followMessage(&model, message);
    }
    const std::vector<std::string> lines = linesOf(watchStateLines(model));
    ASSERT_EQ(lines.size(), 3u);
    ViewerModel read;
    read.known = false;
    read.togglesKnown = false;
    for (const std::string& line : lines) {
        EXPECT_TRUE(takeWatchState(parseWatchLine(line), &read)) << line;
    }
    EXPECT_TRUE(read.known && read.togglesKnown);
    EXPECT_EQ(watchStateLines(read), watchStateLines(model));
    EXPECT_EQ(read.lattice[3 * 63 + 2], 720);
    EXPECT_EQ(read.surface[3 * 15 + 1], 1);
    ViewerModel kept = model;
    for (const char* other : {"send 3 0300", "ready", "state mode 3", ""}) {
        EXPECT_FALSE(takeWatchState(parseWatchLine(other), &kept)) << other;
    }
    EXPECT_EQ(watchStateLines(kept), watchStateLines(model));
}

// A session in the surface mode with two clients, this one the second,
// told in one piece or byte by byte.
std::string sessionStart(const ViewerModel& model)
{
    return watchGreetingLine("127.0.0.1:55554") + watchStateLines(model) +
           watchClientLine(1, "127.0.0.1:39000") + watchClientLine(2, Me) + watchOwnerLine(1) +
           watchReadyLine();
}

TEST(SessionFollow, TheJoinTellsTheStateTheClientsAndWhoThisLinkIs)
{
    ViewerModel model;
    followMessage(&model, "0300");
    followMessage(&model, "1000");
    for (bool linkFirst : {true, false}) {
        SCOPED_TRACE(linkFirst ? "the link's name known first" : "the link connected later");
        SessionFollower follower;
        followerStart(&follower, linkFirst ? Me : "");
        feedByteByByte(&follower, sessionStart(model));
        if (!linkFirst) {
            EXPECT_FALSE(followerJoined(follower));
            followerSetLink(&follower, Me);
        }
        EXPECT_TRUE(follower.greeted);
        EXPECT_EQ(follower.version, WatchProtocolVersion);
        EXPECT_EQ(follower.viewerName, "127.0.0.1:55554");
        EXPECT_TRUE(followerJoined(follower));
        EXPECT_EQ(follower.me, 2);
        EXPECT_EQ(follower.owner, 1);
        EXPECT_FALSE(followerOwns(follower));
        EXPECT_EQ(follower.clients.size(), 2u);
        EXPECT_EQ(followerModel(follower).mode, ModeSurface);
        EXPECT_EQ(followerModel(follower).solid, 1);
        EXPECT_TRUE(follower.partial.empty());
    }
}

TEST(SessionFollow, OwnMessagesCountOnceAndRefusedOnesNotAtAll)
{
    SessionFollower follower;
    followerStart(&follower, Me);
    feedByteByByte(&follower, sessionStart(ViewerModel()));
    // This link's toggle, sent: shown at once.
    followerSent(&follower, "1000");
    EXPECT_EQ(followerModel(follower).solid, 1);
    // Another client's message forwarded first, then this one's.
    feedByteByByte(&follower, watchSendLine(1, "2000"));
    EXPECT_EQ(followerModel(follower).solid, 1);
    EXPECT_EQ(followerModel(follower).torus, 0);
    feedByteByByte(&follower, watchSendLine(2, "1000"));
    EXPECT_EQ(followerModel(follower).solid, 1) << "a toggle followed once";
    EXPECT_TRUE(follower.unechoed.empty());
    // A message the hub refuses changes nothing and is no longer waited for.
    followerSent(&follower, "3045");
    EXPECT_EQ(followerModel(follower).elevation, 45);
    feedByteByByte(&follower, watchRefuseLine(2, "3045"));
    EXPECT_EQ(followerModel(follower).elevation, 0);
    EXPECT_TRUE(follower.unechoed.empty());
    // Another's refusal is none of this link's.
    followerSent(&follower, "3050");
    feedByteByByte(&follower, watchRefuseLine(1, "3045"));
    EXPECT_EQ(followerModel(follower).elevation, 50);
    // Raw bytes of any length: the hub forwards whole messages.
    followerSent(&follower, "40");
    followerSent(&follower, "10");
    feedByteByByte(&follower, watchSendLine(2, "3050") + watchSendLine(2, "4010"));
    EXPECT_EQ(followerModel(follower).azimuth, 10);
    EXPECT_TRUE(follower.unechoed.empty());
}

TEST(SessionFollow, OwnershipLeavesAndTheEndAreAsTheHubTells)
{
    SessionFollower follower;
    followerStart(&follower, Me);
    feedByteByByte(&follower, sessionStart(ViewerModel()) + watchLeaveLine(1, "") +
                                  watchOwnerLine(-1) + watchJoinLine(5, "127.0.0.1:39010"));
    EXPECT_EQ(follower.owner, -1);
    EXPECT_EQ(follower.clients.count(1), 0u);
    EXPECT_EQ(follower.clients.at(5), "127.0.0.1:39010");
    feedByteByByte(&follower, watchOwnerLine(2));
    EXPECT_TRUE(followerOwns(follower));
    EXPECT_FALSE(follower.ended);
    feedByteByByte(&follower, watchSendLine(2, "Q000") + watchEndLine());
    EXPECT_TRUE(follower.ended);
    EXPECT_TRUE(followerModel(follower).ended);
    // A line the follower cannot read changes nothing and says why.
    const WatchLine broken = followerLine(&follower, "send 2 \\x");
    EXPECT_EQ(broken.kind, WatchBroken);
    EXPECT_FALSE(broken.problem.empty());
}

}  // namespace
