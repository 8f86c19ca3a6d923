// The hub's pictures with the viewer's own code behind it: a request waits
// for the client's messages, then for the two markers that prove them
// drawn (in twist, the kernel's count), and its answer goes to the watcher
// that asked, however big, without dropping it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/watch_lines.h"
#include "tests/hub/viewer_behind.h"
#include "tools/hub/hub_pacing.h"
#include "tools/hub/hub_pictures.h"
#include "tools/hub/hub_routing.h"

namespace {

// What the fake reading below reports. The hub gets it through a plain function, so a test steers
// it with this variable; it outlives a test, and those that leave it at another value set it back
// to ViewerStillReading for the next one.
HubViewerReading readingNow = ViewerStillReading;

HubViewerReading reading(const Hub&)
{
    return readingNow;
}

// Hands over what waits for a peer and empties it, so the next call returns only what was told in
// between. A peer that is no longer there gives "(gone)", which an empty output cannot be mistaken
// for.
std::string takeOut(Hub* hub, int id)
{
    HubPeer* peer = hubPeer(hub, id);
    std::string out = peer == nullptr ? "(gone)" : peer->out;
    if (peer != nullptr) {
        peer->out.clear();
    }
    return out;
}

// Asks as a real watcher does, by a line of bytes. `sent` is how many of the client's own messages
// the picture must show; with fewer forwarded, the request waits.
void ask(Hub* hub, int watcher, int client, int sent)
{
    hubWatcherBytes(hub, watcher, watchPictureAskLine(client, sent));
}

// Each case walks one request from asking to answer. The viewer runs only where the test calls it,
// so what lies in toViewer can be checked before it is taken.
TEST(HubPictures, TakenOnlyOnceTheClientsMessagesAreForwardedAndDrawnTwice)
{
    struct Case {
        const char* name;
        const char* messages;  // the client's, the last one a change
        // The query that is answered in this mode and leaves the selection as it was. In the
        // surface it selects the client's last point again, S052; in taper and bend the replies
        // alternate between centre and amount, so it takes two to come back to the same one.
        const char* marker;
    };
    const Case cases[] = {
        {"taper", "0000S000S0001800", "S000S000"},
        {"bend", "02001900", "S000S000"},
        {"surface", "0300S0521800", "S052"},
        {"ffd", "0400S6311900", "S631"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ViewerBehind viewer;
        Hub hub;
        const int client = hubClientJoined(&hub, "client:1");
        const int watcher = hubWatcherJoined(&hub, "watcher:2");
        const int other = hubWatcherJoined(&hub, "watcher:3");
        // Another client's messages, forwarded before, count for nobody else.
        const int before = hubClientJoined(&hub, "client:4");
        // Six messages, more than any case's client sends (four at most). If the hub counted all
        // clients together, the request would look met before its own client's messages had gone.
        hubClientBytes(&hub, before, "410041104120413041404150");
        runViewer(&hub);
        takeOut(&hub, watcher);
        takeOut(&hub, other);
        const std::string messages = entry.messages;
        // A message is four characters: the taper's 16 make 4 messages.
        const int sent = static_cast<int>(messages.size() / 4);
        hubClientBytes(&hub, client, messages);
        ask(&hub, watcher, client, sent);
        // Nothing forwarded yet: no marker, no capture.
        hubPicturesStep(&hub, 0, reading);
        EXPECT_EQ(hub.toViewer, "");
        EXPECT_EQ(hubPictureToTake(&hub), 0);
        // Its messages go, the first marker right behind them.
        while (!hubPeer(&hub, client)->inbox.empty()) {
            hubForward(&hub, 0);
            hubPicturesStep(&hub, 0, reading);
            // The viewer takes the bytes only while more of the client's messages wait. After the
            // last one they are left in toViewer, so the marker can be seen behind it.
            if (!hubPeer(&hub, client)->inbox.empty()) {
                EXPECT_EQ(hub.pictures[0].markers, 0);
                viewerTakesAll(&hub, 3, 0);
            }
        }
        // Only the end is compared, since the client's last messages may still stand before the
        // marker.
        EXPECT_EQ(hub.toViewer.substr(hub.toViewer.size() - std::string(entry.marker).size()),
                  entry.marker);
        EXPECT_EQ(hubPictureToTake(&hub), 0);
        // The first marker's reply brings the second; its reply, the capture.
        viewerTakesAll(&hub, 3, 0);
        hubPicturesStep(&hub, 0, reading);
        EXPECT_EQ(hub.toViewer, entry.marker);
        EXPECT_EQ(hubPictureToTake(&hub), 0);
        viewerTakesAll(&hub, 3, 0);
        hubPicturesStep(&hub, 0, reading);
        const int ticket = hubPictureToTake(&hub);
        ASSERT_NE(ticket, 0);
        // Taking the ticket also marks the picture as being taken, so asking again gives 0 until
        // hubPictureTaken reports the end.
        EXPECT_EQ(hubPictureToTake(&hub), 0);  // one capture at a time
        hubPictureTaken(&hub, ticket, true, "\x89PNG-bytes", "");
        const std::string answer = watchPictureLine(client, sent, "\x89PNG-bytes");
        const std::string told = takeOut(&hub, watcher);
        // Without this check a shorter text would make the subtraction below wrap round, and
        // substr would throw instead of the test failing plainly.
        ASSERT_GE(told.size(), answer.size());
        // The watcher is also told of messages sent, so the answer is looked for at the end of its
        // output.
        EXPECT_EQ(told.substr(told.size() - answer.size()), answer);
        EXPECT_EQ(takeOut(&hub, other).find("picture"), std::string::npos);
        EXPECT_TRUE(hub.pictures.empty());
        // The markers left the state as the client's messages made it.
        EXPECT_EQ(hubPeer(&hub, client)->taken, sent);
    }
}

TEST(HubPictures, InTwistTheKernelsCountProvesItWhileTheOthersWait)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int flooder = hubClientJoined(&hub, "client:2");
    const int watcher = hubWatcherJoined(&hub, "watcher:3");
    takeOut(&hub, watcher);
    hubClientBytes(&hub, client, "01001700");
    ask(&hub, watcher, client, 2);
    hubForward(&hub, 0);
    viewerTakesAll(&hub, 3, 0);
    hubForward(&hub, 0);
    hubPicturesStep(&hub, 0, reading);
    // The twist answers no query, so no reply to this marker can prove the drawing. The request
    // now depends on what `reading` reports.
    EXPECT_EQ(hub.toViewer, "S000S000");
    viewerTakesAll(&hub, 3, 0);
    hubClientBytes(&hub, flooder, "4100");
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer, "");  // held while the proof waits
    // The same request is stepped twice: still reading gives no ticket, all read gives one. Time
    // stays at 1 ms, so the two-second limit plays no part.
    for (HubViewerReading seen : {ViewerStillReading, ViewerReadAll}) {
        readingNow = seen;
        hubPicturesStep(&hub, 1, reading);
        EXPECT_EQ(hubPictureToTake(&hub) != 0, seen == ViewerReadAll);
    }
    // Proven, the others go on, at the pace's clock.
    hubForward(&hub, 1000);
    EXPECT_EQ(hub.toViewer, "4100");
    readingNow = ViewerStillReading;
}

TEST(HubPictures, AViewerThatDoesNotReadHoldsTheOthersTwoSecondsAtMost)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int flooder = hubClientJoined(&hub, "client:2");
    const int watcher = hubWatcherJoined(&hub, "watcher:3");
    hubClientBytes(&hub, client, "0100");
    ask(&hub, watcher, client, 1);
    hubForward(&hub, 0);
    hubPicturesStep(&hub, 0, reading);
    viewerTakesAll(&hub, 3, 0);
    takeOut(&hub, watcher);
    hubClientBytes(&hub, flooder, "4100");
    readingNow = ViewerStillReading;
    // The wait began at 0: at 1999 ms the request is still there, at 2001 ms it has failed.
    hubPicturesStep(&hub, 1999, reading);
    EXPECT_EQ(hub.pictures.size(), 1u);
    hubPicturesStep(&hub, 2001, reading);
    EXPECT_TRUE(hub.pictures.empty());
    // The reason travels as one word of the line, its spaces written as \x20.
    EXPECT_NE(
        takeOut(&hub, watcher).find("picture 1 1 failed the\\x20viewer\\x20did\\x20not\\x20read"),
        std::string::npos);
    hubForward(&hub, 3000);
    EXPECT_EQ(hub.toViewer, "4100");
}

TEST(HubPictures, AWatcherHasFourRequestsWaitingAtMost)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int watcher = hubWatcherJoined(&hub, "watcher:2");
    const int other = hubWatcherJoined(&hub, "watcher:3");
    // The client has sent nothing, so none of these can be met and they pile up. The fifth is one
    // too many for this watcher.
    for (int sent = 1; sent <= 5; ++sent) {
        ask(&hub, watcher, client, sent);
    }
    // The limit is each watcher's own: this request is kept, which makes four and one, the 5
    // pictures counted below.
    ask(&hub, other, client, 1);
    takeOut(&hub, watcher);
    hubPicturesStep(&hub, 0, reading);
    EXPECT_EQ(hub.pictures.size(), 5u);
    const std::string told = takeOut(&hub, watcher);
    EXPECT_EQ(told.find("picture 1 1 failed"), std::string::npos) << told;
    // The output was emptied after the asking, so a refusal at position 0 shows that it is the
    // step that tells it.
    EXPECT_EQ(told.find("picture 1 5 failed this\\x20watcher\\x20has\\x204"), 0u) << told;
}

TEST(HubPictures, WhereTheCountIsUnknownTheFramesGoneByProveIt)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int watcher = hubWatcherJoined(&hub, "watcher:2");
    hubClientBytes(&hub, client, "0100");
    ask(&hub, watcher, client, 1);
    hubForward(&hub, 0);
    hubPicturesStep(&hub, 0, reading);
    viewerTakesAll(&hub, 3, 0);
    readingNow = ViewerReadingUnknown;
    // One frame after the marker is too soon to prove anything.
    hubPicturesStep(&hub, hub.pace.frameMs, reading);
    EXPECT_EQ(hubPictureToTake(&hub), 0);
    // A hundred frames are enough. With the pace's starting 16 ms a frame that is 1600 ms, still
    // inside the two seconds after which a waiting request fails.
    hubPicturesStep(&hub, 100 * hub.pace.frameMs, reading);
    EXPECT_NE(hubPictureToTake(&hub), 0);
    readingNow = ViewerStillReading;
}

TEST(HubPictures, ARequestThatCannotBeMetFailsToItsWatcherAlone)
{
    struct Case {
        const char* name;
        // What happens while the request waits; null where it must fail at the first step because
        // the client was never there.
        void (*meanwhile)(Hub* hub, int client);
        const char* why;
    };
    const Case cases[] = {
        {"no such client", nullptr, "client 9 is not connected"},
        {"the client leaves", [](Hub* hub, int client) { hubClientLeft(hub, client); },
         "client 1 is not connected, or left before"},
        {"the viewer ends", [](Hub* hub, int) { hubViewerEnded(hub); }, "the viewer has ended"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        ViewerBehind viewer;
        Hub hub;
        const int client = hubClientJoined(&hub, "client:1");
        const int watcher = hubWatcherJoined(&hub, "watcher:2");
        const int other = hubWatcherJoined(&hub, "watcher:3");
        hubClientBytes(&hub, client, "0300");
        // Ids are given out from 1 as peers join, so the client is 1, as the expected texts say,
        // and 9 is nobody.
        const int asked = entry.meanwhile ? client : 9;
        ask(&hub, watcher, asked, 5);  // more than it sent: it waits
        hubForward(&hub, 0);
        hubPicturesStep(&hub, 0, reading);
        if (entry.meanwhile) {
            EXPECT_EQ(hub.pictures.size(), 1u);
            entry.meanwhile(&hub, client);
            hubPicturesStep(&hub, 0, reading);
        }
        EXPECT_TRUE(hub.pictures.empty());
        takeOut(&hub, other);
        const std::string out = takeOut(&hub, watcher);
        const size_t at = out.find("picture ");
        ASSERT_NE(at, std::string::npos) << out;
        // The watcher was told other lines too, so the picture's line is cut out, without its
        // newline, before it is parsed.
        const WatchLine line = parseWatchLine(out.substr(at, out.find('\n', at) - at));
        EXPECT_EQ(line.kind, WatchPictureFailed);
        EXPECT_EQ(line.number, asked);
        EXPECT_EQ(line.values, std::vector<int>{5});
        // Position 0 means the reason begins with the expected words; more may follow them.
        EXPECT_EQ(line.text.find(entry.why), 0u) << line.text;
        EXPECT_EQ(takeOut(&hub, other).find("picture"), std::string::npos);
    }
    // A watcher that leaves takes its request with it.
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int watcher = hubWatcherJoined(&hub, "watcher:2");
    // The client has sent nothing, so the request would wait on if its watcher stayed.
    ask(&hub, watcher, client, 1);
    hubWatcherLeft(&hub, watcher);
    hubPicturesStep(&hub, 0, reading);
    EXPECT_TRUE(hub.pictures.empty());
}

TEST(HubPictures, AnAnswerPastTheLimitDropsNoWatcherButLinesBesideItStillCount)
{
    ViewerBehind viewer;
    Hub hub;
    const int client = hubClientJoined(&hub, "client:1");
    const int watcher = hubWatcherJoined(&hub, "watcher:2");
    // The state told on joining must be gone before the limit is set, or it would count towards
    // the 200 bytes below.
    takeOut(&hub, watcher);
    hub.outputLimit = 200;
    HubPicture picture;
    picture.ticket = 7;
    picture.watcher = watcher;
    picture.client = client;
    // Put straight into the taking stage, the picture needs no markers or proof; hubPictureTaken
    // finds it by its ticket, 7.
    picture.stage = PictureTaking;
    hub.pictures.push_back(picture);
    hubPictureTaken(&hub, 7, true, std::string(3000, 'p'), "");
    const HubPeer* peer = hubPeer(&hub, watcher);
    ASSERT_NE(peer, nullptr);
    EXPECT_FALSE(peer->dropped);
    // The 3000 bytes grow to more than 4000 in the line, twenty times the limit, and the watcher
    // stays.
    EXPECT_GT(peer->out.size(), 4000u);
    // Written in part, the rest of the answer still counts apart.
    hubPeer(&hub, watcher)->out.erase(0, 1000);
    // Nine lines of 21 bytes make 189, under the 200, as long as the rest of the answer is left
    // out of the sum.
    for (int count = 0; count < 9; ++count) {
        hubTellWatcher(&hub, watcher, std::string(20, 'x') + "\n", false);
    }
    EXPECT_FALSE(hubPeer(&hub, watcher)->dropped);
    // Another 201 bytes bring the plain lines to 390, past the limit, so now the watcher is
    // dropped.
    hubTellWatcher(&hub, watcher, std::string(200, 'x') + "\n", false);
    EXPECT_TRUE(hubPeer(&hub, watcher)->dropped);
}

}  // namespace
