// The hub's pace with the viewer's own code behind it: clients in turn, a
// few messages unhandled at most, the markers that tell when the viewer has
// caught up, the clock where none can, and the push back on a client whose
// inbox or replies pile up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/hub/viewer_behind.h"
#include "tools/hub/hub_pacing.h"
#include "tools/hub/hub_routing.h"

namespace {

// A flooder's message, each its own: azimuth `n`, which changes no reply.
std::string azimuth(int n)
{
    return "4" + std::string(1, static_cast<char>('0' + n / 100 % 10)) +
           static_cast<char>('0' + n / 10 % 10) + static_cast<char>('0' + n % 10);
}

std::string flood(int first, int count)
{
    std::string bytes;
    for (int n = first; n < first + count; ++n) {
        bytes += azimuth(n);
    }
    return bytes;
}

TEST(HubPacing, AQuietClientsQueryGoesNextAndWaitsForTheWindowAtMost)
{
    // (the mode the session is in, the query the quiet client asks)
    struct Case {
        const char* name;
        const char* mode;
        const char* query;
    };
    const Case cases[] = {
        {"taper", "0000", "S000"},
        {"bend", "0200", "S000"},
        {"surface", "0300", "S052"},
        {"ffd", "0400", "S632"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ViewerBehind viewer;
        Hub hub;
        const int flooder = hubClientJoined(&hub, "flood:1");
        const int quiet = hubClientJoined(&hub, "quiet:2");
        hubClientBytes(&hub, flooder, entry.mode);
        runViewer(&hub);
        double clock = 1000;
        long worst = 0;
        for (int query = 0; query < 20; ++query) {
            hubClientBytes(&hub, flooder, flood(10 * query, InboxMessages));
            hubClientBytes(&hub, quiet, entry.query);
            // How many messages go to the viewer before the quiet client's
            // reply comes: the frames it waits, one message a frame.
            long ahead = 0;
            while (hubPeer(&hub, quiet)->out.empty()) {
                hubForward(&hub, clock += 10);
                ASSERT_FALSE(hub.toViewer.empty()) << "the hub stalled at query " << query;
                EXPECT_LE(hub.forwarded - hub.handled, ViewerWindow + 2);
                ahead += static_cast<long>(viewerTakesAll(&hub, 3, clock));
            }
            worst = std::max(worst, ahead);
            EXPECT_EQ(hubPeer(&hub, quiet)->out.size(), 3u);
            hubPeer(&hub, quiet)->out.clear();
        }
        // The window of four, a marker (two queries at most), the query itself.
        EXPECT_LE(worst, 7);
        EXPECT_EQ(hubPeer(&hub, flooder)->out, "") << "markers' replies go to nobody";
    }
}

TEST(HubPacing, ClientsTakeTurnsOneMessageEach)
{
    Hub hub;
    const int a = hubClientJoined(&hub, "a:1");
    const int b = hubClientJoined(&hub, "b:2");
    const int c = hubClientJoined(&hub, "c:3");
    hubClientBytes(&hub, a, flood(1, 3));
    hubClientBytes(&hub, b, flood(101, 1));
    hubClientBytes(&hub, c, flood(201, 2));
    hubForward(&hub, 0);
    // Four go, the window; then a marker, the taper's two queries.
    EXPECT_EQ(hub.toViewer, azimuth(1) + azimuth(101) + azimuth(201) + azimuth(2) + "S000S000");
    hub.handled = hub.forwarded;
    hub.due.clear();
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer.substr(6 * 4), azimuth(202) + azimuth(3));
}

TEST(HubPacing, EachStateHasItsMarkerOrNone)
{
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::string marker;
    };
    const Case cases[] = {
        {"taper", {}, "S000S000"},
        {"bend", {"0200"}, "S000S000"},
        {"taper, the centre selected", {"S000"}, "S000S000"},
        {"surface", {"0300"}, "S000"},
        {"surface, point 15 y", {"0300", "S151"}, "S151"},
        {"ffd, point 63 z", {"0400", "S632"}, "S632"},
        {"twist", {"0100"}, ""},
        {"surface, a point outside the net", {"0300", "S160"}, ""},
        {"ffd, a coordinate outside", {"0400", "S013"}, ""},
        {"mode 9", {"0900"}, ""},
    };
    for (const Case& entry : cases) {
        ViewerModel model;
        for (const std::string& message : entry.messages) {
            followMessage(&model, message);
        }
        EXPECT_EQ(hubMarker(model), entry.marker) << entry.name;
        // A marker leaves the state as it was.
        ViewerModel after = model;
        for (size_t at = 0; at < entry.marker.size(); at += 4) {
            followMessage(&after, entry.marker.substr(at, 4));
        }
        EXPECT_EQ(after.centreSelected, model.centreSelected) << entry.name;
        EXPECT_EQ(after.selPoint, model.selPoint) << entry.name;
        EXPECT_EQ(after.selCoord, model.selCoord) << entry.name;
    }
}

TEST(HubPacing, AMarkersReplyMeasuresTheFrameAndIsToldToNobody)
{
    ViewerBehind viewer;
    Hub hub;
    const int watcher = hubWatcherJoined(&hub, "w:9");
    const int flooder = hubClientJoined(&hub, "a:1");
    hubPeer(&hub, watcher)->out.clear();
    hubClientBytes(&hub, flooder, flood(1, 8));
    hubForward(&hub, 100);
    ASSERT_EQ(hub.toViewer.substr(16), "S000S000");
    // Six messages before the marker's last reply: 10 ms each.
    viewerTakesAll(&hub, 3, 160);
    hubForward(&hub, 160);
    EXPECT_DOUBLE_EQ(hub.pace.frameMs, 16 * 0.7 + 10 * 0.3);
    const std::string told = hubPeer(&hub, watcher)->out;
    EXPECT_EQ(told.find("S000"), std::string::npos) << told;
    EXPECT_EQ(told.find("reply"), std::string::npos) << told;
}

TEST(HubPacing, WhereNoQueryIsAnsweredTheClockLetsOneGoPerFrame)
{
    ViewerBehind viewer;
    Hub hub;
    hub.pace.frameMs = 10;
    const int flooder = hubClientJoined(&hub, "a:1");
    hubClientBytes(&hub, flooder, "0100" + flood(1, 10));
    hubForward(&hub, 1000);
    EXPECT_EQ(hub.toViewer.size(), 4u * ViewerWindow) << "no marker in the twist";
    EXPECT_DOUBLE_EQ(hubNextWakeMs(hub), 1010);
    hubForward(&hub, 1009);
    EXPECT_EQ(hub.toViewer.size(), 4u * ViewerWindow);
    hubForward(&hub, 1010);
    EXPECT_EQ(hub.toViewer.size(), 4u * (ViewerWindow + 1));
    hubForward(&hub, 1035);
    EXPECT_EQ(hub.toViewer.size(), 4u * (ViewerWindow + 3));
    EXPECT_DOUBLE_EQ(hubNextWakeMs(hub), 1040);
    // Where a mode answers, a marker tells, and the clock is not asked.
    Hub answered;
    const int other = hubClientJoined(&answered, "b:2");
    hubClientBytes(&answered, other, flood(1, 10));
    hubForward(&answered, 0);
    EXPECT_LT(hubNextWakeMs(answered), 0);
}

TEST(HubPacing, AFullInboxOrPilingRepliesStopTheReading)
{
    ViewerBehind viewer;
    Hub hub;
    hub.outputLimit = 6;
    const int client = hubClientJoined(&hub, "a:1");
    const HubPeer& peer = *hubPeer(&hub, client);
    EXPECT_EQ(hubClientRoom(hub, peer), InboxMessages * 4);
    hubClientBytes(&hub, client, "S0");
    EXPECT_EQ(hubClientRoom(hub, peer), InboxMessages * 4 - 2);
    hubClientBytes(&hub, client, "00" + flood(1, InboxMessages - 1));
    EXPECT_EQ(hubClientRoom(hub, peer), 0u) << "its inbox is full";
    runViewer(&hub);
    EXPECT_EQ(hubPeer(&hub, client)->out, "499");
    EXPECT_EQ(hubClientRoom(hub, *hubPeer(&hub, client)), InboxMessages * 4);
    hubClientBytes(&hub, client, "S000");
    runViewer(&hub);
    EXPECT_EQ(hubPeer(&hub, client)->out, "499000");
    EXPECT_EQ(hubClientRoom(hub, *hubPeer(&hub, client)), 0u) << "six bytes wait for it";
    hubPeer(&hub, client)->out.clear();
    hubClientEnded(&hub, client);
    EXPECT_EQ(hubClientRoom(hub, *hubPeer(&hub, client)), 0u) << "it ended its side";
}

TEST(HubPacing, AClientThatEndsItsSideStillGetsItsReplies)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "nc:1");
    hubClientBytes(&hub, client, "0300S052");
    hubClientEnded(&hub, client);
    EXPECT_FALSE(hubClientFinished(hub, client));
    hubForward(&hub, 0);
    EXPECT_FALSE(hubClientFinished(hub, client)) << "its reply is still due";
    viewerTakesAll(&hub, 3, 0);
    EXPECT_EQ(hubPeer(&hub, client)->out, "499");
    EXPECT_FALSE(hubClientFinished(hub, client)) << "its reply is not written yet";
    hubPeer(&hub, client)->out.clear();
    EXPECT_TRUE(hubClientFinished(hub, client));
    // One whose last message needs no reply is done once it has gone.
    const int toggler = hubClientJoined(&hub, "nc:2");
    hubClientBytes(&hub, toggler, "1000");
    hubClientEnded(&hub, toggler);
    EXPECT_FALSE(hubClientFinished(hub, toggler));
    hubForward(&hub, 0);
    EXPECT_TRUE(hubClientFinished(hub, toggler));
    // Bytes after the end are no part of it.
    hubClientBytes(&hub, toggler, "Q000");
    EXPECT_TRUE(hubPeer(&hub, toggler)->inbox.empty());
}

}  // namespace
