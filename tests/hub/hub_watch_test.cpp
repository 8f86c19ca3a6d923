// The watch port's lines: what the hub writes, a watcher reads back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/client/hub_watch.h"

namespace {

using namespace std::string_literals;

// Every line, the last too, has to end in a newline, because each search starts one past the
// newline just found: "a\nb\n" is cut at 0 and 2 into "a" and "b", and the loop ends as the
// position reaches the size.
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

TEST(HubWatch, TheStateLinesGiveBackTheModel)
{
    ViewerModel model;
    // The s suffix keeps the zero byte inside the turn message; a plain literal would end the
    // string there. S991 names a point outside the net and must leave the stored points alone.
    for (const std::string& message :
         {"1000"s, "2000"s, "3045"s, "4\xff\x00\x01"s, "0400"s, "S632"s, "6720"s, "0300"s, "S151"s,
          "6001"s, "S991"s, "0200"s, "S000"s, "6333"s}) {
        followMessage(&model, message);
    }
    const std::vector<std::string> lines = linesOf(watchStateLines(model));
    ASSERT_EQ(lines.size(), 3u);
    ViewerModel read;
    // With both flags cleared first, the check after the loop holds only if the lines themselves
    // set them.
    read.known = false;
    read.togglesKnown = false;
    std::string why;
    for (const std::string& line : lines) {
        ASSERT_TRUE(readWatchState(line, &read, &why)) << line << ": " << why;
        EXPECT_EQ(parseWatchLine(line).kind, WatchState);
    }
    EXPECT_TRUE(read.known && read.togglesKnown);
    EXPECT_EQ(watchStateLines(read), watchStateLines(model));
    // Point and axis share one index: S632 and 6720 put 720 at 3 * 63 + 2 = 191, and S151 and 6001
    // put 1 at 3 * 15 + 1 = 46. Both outlive the later mode changes.
    EXPECT_EQ(read.lattice[3 * 63 + 2], 720);
    EXPECT_EQ(read.surface[3 * 15 + 1], 1);

    for (const char* bad :
         {"state mode 3", "surface 1 2 3", "lattice x", "state mode 3 solid", "elevation 45", ""}) {
        // Each bad line gets a fresh copy, so a line that is refused after some of its words were
        // read shows up as a changed model.
        ViewerModel kept = model;
        EXPECT_FALSE(readWatchState(bad, &kept, &why)) << bad;
        EXPECT_EQ(watchStateLines(kept), watchStateLines(model)) << bad;
    }
}

TEST(HubWatch, EventLinesReadBackAsTheyWereWritten)
{
    struct Case {
        std::string line;
        WatchEventKind kind;
        int number;
        std::string text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {watchGreeting("127.0.0.1:55555"), WatchGreeting, 1, "127.0.0.1:55555", ""},
        {watchJoinLine(4, "[::1]:40000"), WatchJoin, 4, "[::1]:40000", ""},
        {watchClientLine(2, "127.0.0.1:5"), WatchClient, 2, "127.0.0.1:5", ""},
        {watchSendLine(3, "S \\\xff"s), WatchSend, 3, "", "S \\\xff"s},
        {watchSendLine(3, "\x00\x00\x00\x00"s), WatchSend, 3, "", "\x00\x00\x00\x00"s},
        {watchReplyLine(7, "499"), WatchReply, 7, "", "499"},
        {watchLeaveLine(5, ""), WatchLeave, 5, "", ""},
        {watchLeaveLine(5, "S0 "), WatchLeave, 5, "", "S0 "},
        {watchDropLine(6), WatchDrop, 6, "", ""},
        {watchReadyLine(), WatchReady, 0, "", ""},
        {watchEndLine(), WatchEnd, 0, "", ""},
        // Lines a later hub may add, or broken ones, are skipped.
        {"pause 3\n", WatchUnknown, 0, "", ""},
        {"send x 0300\n", WatchUnknown, 0, "", ""},
        {"send 3 \\x4\n", WatchUnknown, 0, "", ""},
        {"join 3\n", WatchUnknown, 0, "", ""},
    };
    for (const Case& entry : cases) {
        ASSERT_EQ(entry.line.back(), '\n');
        // The reader takes a line without its newline. Another one inside would split one event
        // into two for a watcher.
        const std::string line = entry.line.substr(0, entry.line.size() - 1);
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
        const WatchEvent event = parseWatchLine(line);
        EXPECT_EQ(event.kind, entry.kind) << line;
        // An unknown line is held to its kind alone.
        if (entry.kind != WatchUnknown) {
            EXPECT_EQ(event.number, entry.number) << line;
            EXPECT_EQ(event.text, entry.text) << line;
            EXPECT_EQ(event.bytes, entry.bytes) << line;
        }
    }
}

}  // namespace
