// Every byte a client may send, as the watch's lines carry it: a message,
// a reply or a leave's partial message is one word of visible ASCII (no
// space, no control, no DEL, nothing above it), and reads back as the
// bytes it was.

#include <gtest/gtest.h>

#include <string>

#include "protocol/watch_lines.h"

namespace {

bool oneVisibleWord(const std::string& word)
{
    for (char c : word) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x21 || byte > 0x7e) {
            return false;
        }
    }
    return !word.empty();
}

TEST(WatchLines, EveryByteIsOneVisibleWordThatReadsBack)
{
    for (int value = 0; value < 256; ++value) {
        SCOPED_TRACE("byte " + std::to_string(value));
        const char byte = static_cast<char>(value);
        const std::string message = std::string("6") + byte + byte + "0";
        struct Line {
            std::string text;
            WatchLineKind kind;
            std::string bytes;
        };
        const Line lines[] = {
            {watchSendLine(7, message), WatchSend, message},
            {watchReplyLine(7, std::string(3, byte)), WatchReply, std::string(3, byte)},
            {watchLeaveLine(7, std::string(1, byte)), WatchLeave, std::string(1, byte)},
        };
        for (const Line& line : lines) {
            ASSERT_FALSE(line.text.empty());
            ASSERT_EQ(line.text.back(), '\n');
            const std::string text = line.text.substr(0, line.text.size() - 1);
            const std::string word = text.substr(text.rfind(' ') + 1);
            EXPECT_TRUE(oneVisibleWord(word)) << text;
            const WatchLine event = parseWatchLine(text);
            EXPECT_EQ(event.kind, line.kind) << text;
            EXPECT_EQ(event.number, 7) << text;
            EXPECT_EQ(event.bytes, line.bytes) << text;
        }
    }
}

}  // namespace
