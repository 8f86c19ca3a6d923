// The session's rules: where a client looks for the watch, and the watch's
// lines as the hub writes them and a follower reads them back.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/session_ports.h"
#include "protocol/watch_lines.h"

namespace {

using namespace std::string_literals;

TEST(SessionPorts, EachClientPortHasItsWatch)
{
    struct Case {
        int port;
        int watch;
    };
    // The rule is the next port up, except that 55555 skips 55556, the hub's own port. At 65535
    // the next would be 65536, which is no port, so the answer is 0.
    const Case cases[] = {
        {55555, 55557},  // a launched session's hub on the viewer's port
        {55556, 55557},  // a hub started by hand, on its own port
        {55557, 55558},  // any other port: the next
        {55554, 55555},  // the launched session's viewer: no hub behind it, the rule alone
        {1, 2},         {65534, 65535}, {65535, 0},  // nothing above it to look at
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(sessionWatchPortFor(entry.port), entry.watch) << entry.port;
    }
    // The session's port and the viewer's default are separate constants that have to stay equal.
    EXPECT_EQ(SessionPort, DefaultPort);
    EXPECT_STREQ(SessionViewerAddress, "127.0.0.1");
    // The private port is none a documented command names or the rule
    // leads to from one.
    for (int documented : {SessionPort, HubPort, SessionWatchPort}) {
        // Both ways are checked: the port itself, and the port that the watch rule gives for it.
        EXPECT_NE(SessionViewerPort, documented);
        EXPECT_NE(SessionViewerPort, sessionWatchPortFor(documented));
    }
}

TEST(WatchLines, EachLineReadsBackAsItWasWritten)
{
    // A well-formed key: the full number of digits, each of them a hexadecimal one.
    const std::string key(SessionKeyDigits, 'a');
    // What the parser should give for the line. A field that the line's kind has no use for is
    // expected empty, or 0 for the number.
    struct Case {
        std::string line;
        WatchLineKind kind;
        int number;
        std::string text;
        std::string bytes;
    };
    // The bytes with zeros in them are written with the s suffix, because a plain literal would
    // end at its first zero. The greeting carries the protocol version in number, and an owner of
    // -1 has to keep its sign.
    const std::vector<Case> cases = {
        {watchGreetingLine("127.0.0.1:55554"), WatchGreeting, WatchProtocolVersion,
         "127.0.0.1:55554", ""},
        {watchJoinLine(4, "[::1]:40000"), WatchJoin, 4, "[::1]:40000", ""},
        {watchClientLine(2, "127.0.0.1:5"), WatchClient, 2, "127.0.0.1:5", ""},
        {watchOwnerLine(3), WatchOwner, 3, "", ""},
        {watchOwnerLine(-1), WatchOwner, -1, "", ""},
        {watchSendLine(3, "S \\\xff"s), WatchSend, 3, "", "S \\\xff"s},
        {watchSendLine(3, "\x00\x00\x00\x00"s), WatchSend, 3, "", "\x00\x00\x00\x00"s},
        {watchReplyLine(7, "499"), WatchReply, 7, "", "499"},
        {watchRefuseLine(8, "Q000"), WatchRefuse, 8, "", "Q000"},
        {watchLeaveLine(5, ""), WatchLeave, 5, "", ""},
        {watchLeaveLine(5, "S0 "), WatchLeave, 5, "", "S0 "},
        {watchReadyLine(), WatchReady, 0, "", ""},
        {watchEndLine(), WatchEnd, 0, "", ""},
        {watchClaimLine(6, key), WatchClaim, 6, key, ""},
    };
    for (const Case& entry : cases) {
        // Stops the test here, since cutting the last character off a line without its newline
        // would damage the line itself.
        ASSERT_EQ(entry.line.back(), '\n');
        const std::string text = entry.line.substr(0, entry.line.size() - 1);
        // A follower splits what it reads at newlines, so one inside a line would break it into
        // two.
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        const WatchLine line = parseWatchLine(text);
        EXPECT_EQ(line.kind, entry.kind) << text;
        EXPECT_EQ(line.number, entry.number) << text;
        EXPECT_EQ(line.text, entry.text) << text;
        EXPECT_EQ(line.bytes, entry.bytes) << text;
    }
}

TEST(WatchLines, TheStateAndTheNetsCarryTheirValues)
{
    std::vector<int> state;
    for (int field = 0; field < WatchStateFieldCount; ++field) {
        // Gives -1, 9, 19 and so on: each field has a different value, so two fields that changed
        // places would show, and the first tests a negative number.
        state.push_back(field * 10 - 1);
    }
    const std::string stateText = watchStateLine(state);
    // The first 25 characters cover two whole fields and the start of the third name, which fixes
    // the order of the names as well as their values.
    EXPECT_EQ(stateText.compare(0, 25, "state mode -1 solid 9 tor"), 0) << stateText;
    // The last value is 99, which is 10 * 10 - 1, so the state has eleven fields. The newline in
    // the text searched for shows that nothing comes after them.
    EXPECT_NE(stateText.find(" centre-selected 79 point 89 coord 99\n"), std::string::npos);
    const WatchLine read = parseWatchLine(stateText.substr(0, stateText.size() - 1));
    EXPECT_EQ(read.kind, WatchState);
    EXPECT_EQ(read.values, state);

    // Both nets go through the same check: the function that writes the line, the kind it should
    // read back as, and how many codes it carries.
    struct Net {
        std::string (*line)(const std::vector<int>&);
        WatchLineKind kind;
        int count;
    };
    for (const Net& net : {Net{watchSurfaceLine, WatchSurface, WatchSurfaceCodes},
                           Net{watchLatticeLine, WatchLattice, WatchLatticeCodes}}) {
        std::vector<int> codes;
        for (int at = 0; at < net.count; ++at) {
            // Keeps each code within 0 to 999, however many the net has.
            codes.push_back(at % 1000);
        }
        const std::string text = net.line(codes);
        const WatchLine line = parseWatchLine(text.substr(0, text.size() - 1));
        EXPECT_EQ(line.kind, net.kind) << text;
        EXPECT_EQ(line.values, codes) << text;
    }
}

TEST(WatchLines, ABrokenLineIsNamedAndAnUnknownOneSkipped)
{
    // One key is a digit short; the other has the right length but ends in g, which is no
    // hexadecimal digit. Each breaks one rule only.
    const std::string shortKey = "claim 3 " + std::string(SessionKeyDigits - 1, 'a');
    const std::string badKey = "claim 3 " + std::string(SessionKeyDigits - 1, 'a') + "g";
    struct Case {
        std::string line;
        WatchLineKind kind;
    };
    // The first word decides: a line that begins with an unknown word is unknown and can be
    // skipped, while a known word with missing, extra or malformed values is broken. The base64
    // rows cut short have 5 and 7 characters, and whole base64 comes in groups of four.
    const std::vector<Case> cases = {
        {"pause 3", WatchUnknown},  // a later hub's
        {"", WatchUnknown},
        {"send x 0300", WatchBroken},
        {"send -3 0300", WatchBroken},
        {"send 3 \\x4", WatchBroken},
        {"send 3", WatchBroken},
        {"join 3", WatchBroken},
        {"leave 3 whole S0", WatchBroken},
        {"owner", WatchBroken},
        {"owner someone", WatchBroken},
        {"ready now", WatchBroken},
        {"state mode 3", WatchBroken},
        {"state mode 3 solid", WatchBroken},
        {"surface 1 2 3", WatchBroken},
        {"lattice x", WatchBroken},
        {"plasticarium-hub two viewer 127.0.0.1:55554", WatchBroken},
        {"plasticarium-hub 2 client 127.0.0.1:55554", WatchBroken},
        {shortKey, WatchBroken},
        {badKey, WatchBroken},
        {"picture 3", WatchBroken},
        {"picture 3 -1", WatchBroken},
        {"picture x 4", WatchBroken},
        {"picture 3 4 png", WatchBroken},
        {"picture 3 4 jpeg Zm9v", WatchBroken},
        {"picture 3 4 png Zm9vY", WatchBroken},     // cut short
        {"picture 3 4 png Zm9vYmF", WatchBroken},   // cut short
        {"picture 3 4 png Zm=vYmFy", WatchBroken},  // padding inside
        {"picture 3 4 png Zm9v=mFy", WatchBroken},
        {"picture 3 4 png Zm9vYm=y", WatchBroken},
        {"picture 3 4 png Zm9vYm*y", WatchBroken},  // no base64 digit
        {"picture 3 4 png Zm9vYmFy more", WatchBroken},
        {"picture 3 4 failed \\x4", WatchBroken},
    };
    for (const Case& entry : cases) {
        const WatchLine line = parseWatchLine(entry.line);
        EXPECT_EQ(line.kind, entry.kind) << entry.line;
        // A problem is given for a broken line and for no other, so an unknown line must leave it
        // empty.
        EXPECT_EQ(line.problem.empty(), entry.kind != WatchBroken) << entry.line;
    }
}

TEST(WatchLines, APictureIsAskedAndAnsweredWithTheRequestsNumbers)
{
    // The first number is read into number and the second into values; the answer has to carry the
    // same two back.
    const WatchLine ask = parseWatchLine("picture 3 17");
    EXPECT_EQ(ask.kind, WatchPictureAsk);
    EXPECT_EQ(ask.number, 3);
    EXPECT_EQ(ask.values, std::vector<int>{17});
    EXPECT_EQ(watchPictureAskLine(3, 17), "picture 3 17\n");
    // Zero is the lowest second number taken; the test of broken lines has -1 refused.
    EXPECT_EQ(parseWatchLine("picture 3 0").values, std::vector<int>{0});

    // Every remainder of three bytes, and every byte value.
    std::string everyByte;
    // 256 is 3 * 85 + 1, so this picture also ends in a group of one byte with two padding
    // characters.
    for (int value = 0; value < 256; ++value) {
        everyByte.push_back(static_cast<char>(value));
    }
    // A null base64 means that only the way there and back is checked, not the text in between.
    struct Case {
        std::string png;
        const char* base64;
    };
    const Case cases[] = {
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\x89PNG\r\n\x1a\n"s, "iVBORw0KGgo="},
        {"\xff\x00\xfe"s, "/wD+"},
        {everyByte, nullptr},
    };
    for (const Case& entry : cases) {
        const std::string text = watchPictureLine(5, 9, entry.png);
        ASSERT_EQ(text.back(), '\n');
        // The first newline is the last character, so long base64 is not wrapped into several
        // lines.
        EXPECT_EQ(text.find('\n'), text.size() - 1);
        if (entry.base64 != nullptr) {
            EXPECT_EQ(text, "picture 5 9 png "s + entry.base64 + "\n");
        }
        const WatchLine line = parseWatchLine(text.substr(0, text.size() - 1));
        EXPECT_EQ(line.kind, WatchPicture) << text;
        EXPECT_EQ(line.number, 5);
        EXPECT_EQ(line.values, std::vector<int>{9});
        EXPECT_EQ(line.bytes, entry.png) << text;
    }

    // Has spaces and a backslash, the characters that would split the word or be taken for an
    // escape if they were written as they are.
    const std::string why = "cannot read the viewer's window: no window \\ here";
    const std::string failedText = watchPictureFailedLine(5, 9, why);
    // "picture 5 9 failed " is 19 characters long, so the search starts at the reason. No space
    // from there on means that the escaped reason is one word.
    EXPECT_EQ(failedText.find(' ', 19), std::string::npos) << failedText;
    const WatchLine failed = parseWatchLine(failedText.substr(0, failedText.size() - 1));
    EXPECT_EQ(failed.kind, WatchPictureFailed);
    EXPECT_EQ(failed.number, 5);
    EXPECT_EQ(failed.values, std::vector<int>{9});
    // The reason comes back unescaped in text, whereas a picture's content comes back in bytes.
    EXPECT_EQ(failed.text, why);
}

TEST(WatchLines, EscapedBytesAreOneWordAndComeBackWhole)
{
    struct Case {
        std::string bytes;
        const char* text;
    };
    // The edges of the visible range are here: ! and ~ are its first and last characters and stay
    // as they are, while the space just below and 0x7f just above are escaped. The backslash is
    // visible but escaped too, as it begins an escape.
    const Case cases[] = {
        {"0300", "0300"},  {" ", "\\x20"}, {"\\", "\\x5c"},
        {"\x7f", "\\x7f"}, {"~!", "~!"},   {"\x00\x0a\xff"s, "\\x00\\x0a\\xff"},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(watchEscape(entry.bytes), entry.text);
        std::string back;
        ASSERT_TRUE(watchUnescape(entry.text, &back)) << entry.text;
        EXPECT_EQ(back, entry.bytes) << entry.text;
    }
    // The old content shows that success replaces what the string held and does not add to it.
    std::string back = "kept";
    // The reader takes more than the writer produces: a doubled backslash, which watchEscape
    // writes as \x5c, and an escaped A, which needs no escape.
    EXPECT_TRUE(watchUnescape("a\\\\b\\x41", &back));
    EXPECT_EQ(back, "a\\bA");
    // Escapes cut short at each point, a wrong digit and a wrong letter. The last one fails only
    // after a good character, so the output may not be filled in along the way.
    for (const char* bad : {"\\", "\\x", "\\x4", "\\x4g", "\\y41", "a\\"}) {
        back = "kept";
        EXPECT_FALSE(watchUnescape(bad, &back)) << bad;
        EXPECT_EQ(back, "kept") << bad;
    }
}

}  // namespace
