/*
 * Pins down the conversions between message bytes and numbers: decodeDigits with messageValue on
 * the way in, encodeReply and sendReply on the way out. The decoding and encoding tests free the
 * returned arrays themselves, while the sending test captures its output through the shared
 * fixture.
 */
#include <cstdlib>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "control/message_format.h"
#include "control_test_support.h"

namespace {

// Read during static initialization, before a fixture can redirect it; inside a test it might only
// show what ControlLinkTest's TearDown put back.
const ReplySender replySenderAtLoad = replySender;

TEST(DecodeDigits, MessagesDecodeToKindDigitsAndValue)
{
    struct Case {
        std::string bytes;  // always four; NUL where a short read left bytes out
        int kind, digit1, digit2, digit3, value;
    };
    // A digit is the byte minus 48, with a space counting as 0, and the value is 100 * digit1 + 10
    // * digit2 + digit3: ':' gives 58 - 48 = 10, so 3:00 is 1000. The literal with \x80 is split
    // because the hex escape would swallow the zeros after it.
    const Case cases[] = {
        {"6999", 6, 9, 9, 9, 999},
        {"3 45", 3, 0, 4, 5, 45},
        {"34 5", 3, 4, 0, 5, 405},
        {"    ", 0, 0, 0, 0, 0},
        {std::string("5\0\0\0", 4), 5, -48, -48, -48, -5328},
        {"3:00", 3, 10, 0, 0, 1000},
        {"6\x80"
         "00",
         6, -176, 0, 0, -17600},
        {std::string("\0\0\0\0", 4), -48, -48, -48, -48, -5328},
        {"s000", 67, 0, 0, 0, 0},
        {"q999", 65, 9, 9, 9, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        int* digits = decodeDigits(4, reinterpret_cast<const unsigned char*>(c.bytes.data()));
        const CommandMessage message = {digits[0], digits[1], digits[2], digits[3]};
        std::free(digits);
        EXPECT_EQ(message.kind, c.kind);
        EXPECT_EQ(message.digit1, c.digit1);
        EXPECT_EQ(message.digit2, c.digit2);
        EXPECT_EQ(message.digit3, c.digit3);
        EXPECT_EQ(messageValue(message), c.value);
    }
}

TEST(DecodeDigits, DecodesOnlyTheBytesAskedFor)
{
    const unsigned char bytes[] = {'S', '0', '5', '2', '7'};
    int* digits = decodeDigits(3, bytes + 1);
    EXPECT_EQ(digits[0], 0);
    EXPECT_EQ(digits[1], 5);
    EXPECT_EQ(digits[2], 2);
    std::free(digits);
}

TEST(EncodeReply, ThreeDigitsWithLeadingZerosAndANul)
{
    struct Case {
        int value;
        const char* text;
    };
    const Case cases[] = {{0, "000"},   {7, "007"},   {45, "045"}, {499, "499"},
                          {519, "519"}, {900, "900"}, {999, "999"}};
    for (const Case& c : cases) {
        char* reply = encodeReply(c.value);
        // Length 4 takes in the terminator, which a plain C string comparison would not show.
        EXPECT_EQ(std::string(reply, 4), std::string(c.text, 3) + '\0');
        std::free(reply);
    }
}

class SendReplyTest : public ControlLinkTest {};

TEST_F(SendReplyTest, QuantityIsTruncatedClampedAndSentAsOneThreeByteUnit)
{
    struct Case {
        double quantity;
        const char* bytes;
    };
    const double huge = std::numeric_limits<double>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    // Converting a double beyond int's range is undefined in C++, so the clamp has to hold for
    // 2147483648.0 and the infinities too.
    const Case cases[] = {
        {499.0, "499"},  {499.5, "499"},  {499.999999999, "499"}, {500.0, "500"},
        {7.99, "007"},   {0.7, "000"},    {-0.7, "000"},          {-3.2, "000"},
        {0.0, "000"},    {1.0, "001"},    {998.9999, "998"},      {999.0, "999"},
        {999.5, "999"},  {1000.0, "999"}, {2147483648.0, "999"},  {1e12, "999"},
        {1e300, "999"},  {huge, "999"},   {infinity, "999"},      {-2147483649.0, "000"},
        {-1e300, "000"}, {-huge, "000"},  {-infinity, "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quantity);
        capturedReplies.clear();
        replyCalls = 0;
        sendReply(c.quantity);
        // The capture appends, so a reply split over two sends would still match the text; the
        // call count tells them apart.
        EXPECT_EQ(replyCalls, 1);
        EXPECT_EQ(capturedReplies, c.bytes);
    }
}

TEST(ReplySender, RepliesGoToTheControlSocketUnlessRedirected)
{
    EXPECT_EQ(replySenderAtLoad, &sendReplyOnControlSocket);
}

}  // namespace
