// The hub's routing with the viewer's own control code behind it
// (viewer_behind.h), so each client's replies are judged against what the
// viewer really answers; and the session's owner and guests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "protocol/watch_lines.h"
#include "tests/hub/viewer_behind.h"
#include "tools/hub/hub_pacing.h"
#include "tools/hub/hub_routing.h"

namespace {

// A client's bytes, and what the hub then sends of them.
void sendNow(Hub* hub, int id, const std::string& bytes)
{
    hubClientBytes(hub, id, bytes);
    hubForward(hub, 0);
}

bool said(const Hub& hub, const std::string& line)
{
    return std::find(hub.console.begin(), hub.console.end(), line) != hub.console.end();
}

// The lines a watcher was told since the last look.
std::vector<std::string> toldSince(Hub* hub, int watcher)
{
    HubPeer* peer = hubPeer(hub, watcher);
    std::vector<std::string> lines;
    size_t at = 0;
    while (peer != nullptr && at < peer->out.size()) {
        const size_t end = peer->out.find('\n', at);
        lines.push_back(peer->out.substr(at, end - at));
        at = end + 1;
    }
    if (peer != nullptr) {
        peer->out.clear();
    }
    return lines;
}

std::string takeOut(Hub* hub, int id)
{
    HubPeer* peer = hubPeer(hub, id);
    if (peer == nullptr) {
        return "(gone)";
    }
    std::string out = peer->out;
    peer->out.clear();
    return out;
}

// One client's piece of a burst: the bytes it sends in one go.
struct Piece {
    int client;  // 0, 1 or 2
    std::string bytes;
};

struct Burst {
    const char* name;
    std::vector<Piece> pieces;
    std::vector<std::string> expected;  // the replies each client gets, concatenated
};

TEST(HubRouting, InterleavedBurstsGetExactlyTheirOwnReplies)
{
    const std::vector<Burst> bursts = {
        {"queries of three clients in the surface mode, cut across messages",
         {{0, "0300"},
          {1, "S05"},
          {2, "S1"},
          {0, "S002"},
          {1, "2"},
          {2, "51S152"},
          {0, "6520S002"},
          {1, "S152"}},
         // c0's value lands on the coordinate c2 selected last.
         {"499499", "499520", "499499"}},
        {"a twist query never answered holds nobody up",
         {{0, "0100S000"}, {1, "S000"}, {2, "0300S000"}, {1, "S000"}, {0, "S002"}},
         {"499", "499", "499"}},
        {"selections outside the net get nothing, the next ones their answers",
         {{0, "0400"}, {1, "S640"}, {2, "S003"}, {0, "S632"}, {1, "S631"}, {2, "S990"}},
         {"499", "499", ""}},
        {"taper queries alternate centre and amount whoever asks",
         {{0, "S000"}, {1, "S000"}, {2, "6500"}, {2, "S000"}},
         {"499", "000", "499"}},
    };
    for (const Burst& burst : bursts) {
        ViewerBehind viewer;
        Hub hub;
        const int ids[3] = {hubClientJoined(&hub, "a:1"), hubClientJoined(&hub, "b:2"),
                            hubClientJoined(&hub, "c:3")};
        std::string got[3];
        for (const Piece& piece : burst.pieces) {
            hubClientBytes(&hub, ids[piece.client], piece.bytes);
            // Each piece is handled before the next comes, its replies in
            // pieces of their own; how the hub takes turns among clients
            // whose messages wait at once is the pacing's test below.
            runViewer(&hub, 2);
        }
        runViewer(&hub, 1);
        for (int client = 0; client < 3; ++client) {
            got[client] = takeOut(&hub, ids[client]);
            EXPECT_EQ(got[client], burst.expected[client]) << burst.name << ", client " << client;
        }
        EXPECT_TRUE(hub.due.empty()) << burst.name;
    }
}

TEST(HubRouting, ALeavingClientShiftsNobodyAndLosesOnlyItsOwn)
{
    ViewerBehind viewer;
    Hub hub;
    const int a = hubClientJoined(&hub, "a:1");
    const int b = hubClientJoined(&hub, "b:2");
    hubClientBytes(&hub, a, "0300S05");
    hubClientBytes(&hub, b, "S1");
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer, "0300");
    hubClientLeft(&hub, a);
    // a's half message is gone; b's bytes stay its own.
    hubClientBytes(&hub, b, "52S152");
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer, "0300S152S152");
    hubClientBytes(&hub, a, "2");  // a stray read after the leave
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer, "0300S152S152");
    runViewer(&hub);
    EXPECT_EQ(takeOut(&hub, b), "499499");
    EXPECT_TRUE(said(hub, "client 1 left mid-message; its 3 last bytes were not forwarded"));

    // A reply due to a client that has gone is dropped, and the next reply
    // goes to whom it belongs.
    const int c = hubClientJoined(&hub, "c:3");
    hubClientBytes(&hub, c, "S152");
    hubClientLeft(&hub, c);
    hubClientBytes(&hub, b, "S152");
    runViewer(&hub);
    EXPECT_EQ(takeOut(&hub, b), "499");
}

TEST(HubRouting, AfterAQuitNothingMoreIsForwarded)
{
    Hub hub;
    const int a = hubClientJoined(&hub, "a:1");
    const int b = hubClientJoined(&hub, "b:2");
    hubClientBytes(&hub, a, "0300Q000");
    hubClientBytes(&hub, b, "S052");
    hubForward(&hub, 0);
    // In turn: b's query goes between a's two messages.
    EXPECT_EQ(hub.toViewer, "0300S052Q000");
    hubClientBytes(&hub, b, "3045");
    hubForward(&hub, 0);
    EXPECT_EQ(hub.toViewer, "0300S052Q000");
    EXPECT_EQ(hubClientRoom(hub, *hubPeer(&hub, b)), 0u) << "nothing more is read after a quit";
    hubViewerEnded(&hub);
    EXPECT_EQ(hub.console.back(), "the viewer ended after a quit");
}

TEST(HubRouting, AClientThatStopsReadingIsNoLongerReadAndAWatcherIsDropped)
{
    ViewerBehind viewer;
    Hub hub;
    hub.outputLimit = 9;
    const int slow = hubClientJoined(&hub, "slow:1");
    const int quick = hubClientJoined(&hub, "quick:2");
    const int watcher = hubWatcherJoined(&hub, "watch:3");
    EXPECT_TRUE(hubPeer(&hub, watcher)->dropped) << "the state alone is more than 9 bytes";
    EXPECT_NE(hub.console.back().find("watcher 3 dropped: it stopped reading"), std::string::npos);

    hubClientBytes(&hub, slow, "0300S052S052S052");
    runViewer(&hub);
    EXPECT_EQ(hubPeer(&hub, slow)->out, "499499499");
    // Nine bytes wait for it: the hub takes no more of its messages, so it
    // cannot make more replies pile up, and it is not dropped.
    EXPECT_EQ(hubClientRoom(hub, *hubPeer(&hub, slow)), 0u);
    hubClientBytes(&hub, quick, "S052");
    runViewer(&hub);
    EXPECT_EQ(takeOut(&hub, quick), "499");
    EXPECT_FALSE(hubPeer(&hub, slow)->dropped);
    // Once it has read its replies, it is read again.
    takeOut(&hub, slow);
    EXPECT_GT(hubClientRoom(hub, *hubPeer(&hub, slow)), 0u);
}

TEST(HubRecord, EveryClientsForwardedMessageIsWrittenDownAndNothingElse)
{
    ViewerBehind viewer;
    Hub hub;
    hub.recording = true;
    hub.recordLines = recordBegin(&hub.record, hub.model, 0, "a test");
    hub.recordLines.clear();
    const int owner = hubClientJoined(&hub, "a:1");
    const int guest = hubClientJoined(&hub, "b:2");
    auto sendAt = [&hub](int id, const std::string& bytes, double nowMs) {
        hubClientBytes(&hub, id, bytes);
        hubForward(&hub, nowMs);
        viewerTakesAll(&hub, 3, nowMs);
    };
    sendAt(owner, "0300", 1000);
    sendAt(guest, "S0516520", 1010);
    // Refused: never forwarded, so never written down; nor is a marker.
    sendAt(guest, "Q000", 1500);
    hubSendMarker(&hub, "S052");
    viewerTakesAll(&hub, 3, 1600);
    sendAt(owner, "3045Q000", 2000);
    EXPECT_EQ(hub.recordLines, "mode surface\n"
                               "select 5 y\n"
                               "value 520\n"
                               "wait 990\n"
                               "elevation 45\n"
                               "# quit: the session ended here\n");
}

TEST(HubOwner, AGuestsQuitOrMessageIsRefusedAsTheRulesSay)
{
    struct Case {
        const char* name;
        HubQuitRule quit;
        HubGuestRule guests;
        std::string guestSends;
        std::string forwarded;  // of the guest's, after the owner's 0300
        bool refused;
    };
    const Case cases[] = {
        {"a guest's quit, the owner's alone ending it", QuitByOwner, GuestsDrive, "Q000", "", true},
        {"a guest's quit, anyone's ending it", QuitByAnyone, GuestsDrive, "Q000", "Q000", false},
        {"a guest's message, guests driving", QuitByOwner, GuestsDrive, "3045", "3045", false},
        {"a guest's message, guests watching", QuitByOwner, GuestsWatch, "3045", "", true},
        {"a guest's quit, guests watching and anyone ending", QuitByAnyone, GuestsWatch, "Q000", "",
         true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        Hub hub;
        hub.quitRule = entry.quit;
        hub.guestRule = entry.guests;
        const int watcher = hubWatcherJoined(&hub, "w:9");
        const int owner = hubClientJoined(&hub, "a:1");
        const int guest = hubClientJoined(&hub, "b:2");
        EXPECT_EQ(hub.owner, owner) << "without a key the first client owns the session";
        toldSince(&hub, watcher);
        sendNow(&hub, owner, "0300");
        sendNow(&hub, guest, entry.guestSends);
        EXPECT_EQ(hub.toViewer, "0300" + entry.forwarded);
        const std::vector<std::string> told = toldSince(&hub, watcher);
        const std::string line =
            (entry.refused ? "refuse " : "send ") + std::to_string(guest) + " " + entry.guestSends;
        EXPECT_EQ(told.back(), line);
        EXPECT_EQ(hub.model.ended, entry.forwarded == "Q000");
    }
}

TEST(HubOwner, TheConsoleSaysEachRefusedQuitAndAWatchingGuestOnce)
{
    Hub hub;
    hub.guestRule = GuestsWatch;
    const int owner = hubClientJoined(&hub, "a:1");
    const int guest = hubClientJoined(&hub, "b:2");
    sendNow(&hub, guest, "3045");
    sendNow(&hub, guest, "4045Q000");
    sendNow(&hub, guest, "Q000");
    const auto count = [&hub](const std::string& part) {
        return std::count_if(hub.console.begin(), hub.console.end(), [&part](const std::string& l) {
            return l.find(part) != std::string::npos;
        });
    };
    EXPECT_EQ(count("client 2: the session's guests may only watch (--guests watch): its messages "
                    "are refused (client 1 is)"),
              3);
    EXPECT_EQ(count("client 2: "), 3) << "each quit said, the rest once";
    // Once the owner has left, nobody owns the session, and says so.
    hubClientLeft(&hub, owner);
    EXPECT_EQ(hub.owner, -1);
    sendNow(&hub, guest, "Q000");
    EXPECT_EQ(hub.console.back(),
              "client 2: the session's guests may only watch (--guests watch): its messages are "
              "refused (none is connected)");
    EXPECT_EQ(hub.toViewer, "");
}

TEST(HubOwner, TheKeysHolderClaimsTheOwnersPlaceWhenItIsFree)
{
    const std::string key(SessionKeyDigits, 'c');
    const std::string other(SessionKeyDigits, 'd');
    Hub hub;
    hub.key = key;
    const int panel = hubClientJoined(&hub, "a:1");
    const int script = hubClientJoined(&hub, "b:2");
    const int watcher = hubWatcherJoined(&hub, "w:9");
    EXPECT_EQ(hub.owner, -1) << "with a key, nobody owns the session by coming first";
    toldSince(&hub, watcher);
    struct Claim {
        const char* name;
        std::string line;
        int owner;
        const char* said;
    };
    const Claim claims[] = {
        {"the wrong key", watchClaimLine(panel, other), -1, "the key is not the session's"},
        {"a client that is not there", watchClaimLine(7, key), -1, "no such client is connected"},
        {"the key's holder", watchClaimLine(panel, key), panel,
         "client 1 owns the session now: it showed the session's key"},
        {"another, while the owner is there", watchClaimLine(script, key), panel,
         "client 1 owns the session"},
    };
    for (const Claim& entry : claims) {
        SCOPED_TRACE(entry.name);
        // Lines may come in any pieces.
        hubWatcherBytes(&hub, watcher, entry.line.substr(0, 10));
        hubWatcherBytes(&hub, watcher, entry.line.substr(10));
        EXPECT_EQ(hub.owner, entry.owner);
        EXPECT_NE(hub.console.back().find(entry.said), std::string::npos) << hub.console.back();
    }
    EXPECT_EQ(toldSince(&hub, watcher), std::vector<std::string>{"owner 1"});
    // The guest's quit is refused; the owner leaves, and the key's holder
    // takes the place back.
    sendNow(&hub, script, "Q000");
    EXPECT_EQ(hub.toViewer, "");
    hubClientLeft(&hub, panel);
    const int again = hubClientJoined(&hub, "a:3");
    hubWatcherBytes(&hub, watcher, watchClaimLine(again, key));
    EXPECT_EQ(hub.owner, again);
    EXPECT_EQ(toldSince(&hub, watcher),
              (std::vector<std::string>{"refuse 2 Q000", "leave 1", "owner none",
                                        "join " + std::to_string(again) + " a:3",
                                        "owner " + std::to_string(again)}));
    sendNow(&hub, again, "Q000");
    EXPECT_EQ(hub.toViewer, "Q000");
    // Junk from a watcher is no claim and is not kept.
    hubWatcherBytes(&hub, watcher, std::string(1000, 'x'));
    EXPECT_TRUE(hubPeer(&hub, watcher)->lineIn.empty());
    for (const std::string& line : hub.console) {
        EXPECT_EQ(line.find(key), std::string::npos) << "the key is never said: " << line;
    }
    // A watcher that joins now is told the owner before "ready".
    const int late = hubWatcherJoined(&hub, "w:10");
    const std::vector<std::string> start = toldSince(&hub, late);
    ASSERT_GE(start.size(), 2u);
    EXPECT_EQ(start[start.size() - 2], "owner " + std::to_string(again));
}

TEST(HubOwner, AHubWithoutAKeyRefusesEveryClaim)
{
    Hub hub;
    const int watcher = hubWatcherJoined(&hub, "w:9");
    const int first = hubClientJoined(&hub, "a:1");
    const int second = hubClientJoined(&hub, "b:2");
    hubClientLeft(&hub, first);
    hubWatcherBytes(&hub, watcher, watchClaimLine(second, std::string(SessionKeyDigits, '0')));
    EXPECT_EQ(hub.owner, -1);
    EXPECT_NE(hub.console.back().find("this hub has no key"), std::string::npos);
}

}  // namespace
