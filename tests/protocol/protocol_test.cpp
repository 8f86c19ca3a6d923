/*
 * Pins the protocol's byte and number rules to exact values, with no socket or viewer involved.
 * The tests go from single bytes and whole messages to the queries and their three-digit replies,
 * then to the conversion between codes and stored single-precision values, and last to what a mode
 * edits and resets. Tables fix the edges and the odd input, while loops over the valid codes check
 * that building and decoding undo each other. The tests change no shared state, so each can run
 * alone.
 */
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "protocol/protocol.h"

namespace {

const float HalfPi = static_cast<float>(1.5707963267948966);  // nearest float to pi/2

// A byte decodes to its value as a signed char minus 48, so 'S' gives 83 - 48 = 35, 0x80 gives
// -128 - 48 = -176 and 0xFF gives -1 - 48 = -49. The space is the one exception: the subtraction
// would make it -16, but it has to count as a zero digit.
TEST(ProtocolBytes, SpaceIsZeroAndEveryOtherByteIsSignedMinusZero)
{
    struct Case {
        unsigned char byte;
        int value;
    };
    const Case cases[] = {
        {'0', 0},  {'9', 9},  {' ', 0},   {':', 10},    {'\0', -48}, {'S', 35}, {'Q', 33},
        {'s', 67}, {'q', 65}, {0x7F, 79}, {0x80, -176}, {0xFF, -49}, {'/', -1}, {0x01, -47},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocolDecodeByte(c.byte), c.value) << "byte " << static_cast<int>(c.byte);
    }
}

TEST(ProtocolBytes, EachMessageHasItsBytes)
{
    struct Case {
        std::string built;
        const char* bytes;
    };
    // A coded message is the kind's digit and a code padded to three digits, so kind 3 with code 7
    // is "3007". A mode message carries the mode in its second byte, and a select message has two
    // digits for the point and one for the coordinate: 5 and 2 give "S052". The builders do not
    // check for meaning, as mode 9 shows.
    const Case cases[] = {
        {protocolModeMessage(ModeTaper), "0000"},
        {protocolModeMessage(ModeSurface), "0300"},
        {protocolModeMessage(9), "0900"},
        {protocolCodedMessage(ToggleSolidKind, 0), "1000"},
        {protocolCodedMessage(ToggleObjectKind, 0), "2000"},
        {protocolCodedMessage(SetElevationKind, 7), "3007"},
        {protocolCodedMessage(SetAzimuthKind, 45), "4045"},
        {protocolCodedMessage(ToggleControlsKind, 0), "5000"},
        {protocolCodedMessage(SetValueKind, 520), "6520"},
        {protocolCodedMessage(SetValueKind, 999), "6999"},
        {protocolQueryMessage(), "S000"},
        {protocolSelectMessage(5, 2), "S052"},
        {protocolSelectMessage(63, 0), "S630"},
        {protocolSelectMessage(99, 1), "S991"},
        {protocolQuitMessage(), "Q000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.built, c.bytes);
    }
    // Written as plain numbers, because tests that use only the names would still pass if a
    // constant changed, while the bytes on the wire would no longer fit the other side.
    EXPECT_EQ(MessageLength, 4);
    EXPECT_EQ(ReplyLength, 3);
    EXPECT_EQ(DefaultPort, 55555);
    EXPECT_EQ(NetRestCode, 499);
}

TEST(ProtocolBytes, EveryCodedMessageDecodesBackToItsKindAndCode)
{
    for (int kind = SetModeKind; kind <= SetValueKind; ++kind) {
        for (int code = LowestValidCode; code <= HighestValidCode; ++code) {
            const std::string message = protocolCodedMessage(kind, code);
            // The length is settled first because the raw bytes are read by index below. These
            // checks are fatal so that a broken rule stops at the first bad message instead of
            // failing again for each code.
            ASSERT_EQ(message.size(), static_cast<std::size_t>(MessageLength));
            const auto* bytes = reinterpret_cast<const unsigned char*>(message.data());
            ASSERT_EQ(protocolDecodeByte(bytes[0]), kind) << message;
            ASSERT_EQ(protocolCodeOfDigits(protocolDecodeByte(bytes[1]),
                                           protocolDecodeByte(bytes[2]),
                                           protocolDecodeByte(bytes[3])),
                      code)
                << message;
        }
    }
    for (int point = 0; point < 100; ++point) {
        for (int coord = 0; coord < CoordinateCount; ++coord) {
            const std::string message = protocolSelectMessage(point, coord);
            ASSERT_EQ(static_cast<unsigned char>(message[0]), StatusQueryByte);
            int readPoint = -1;
            int readCoord = -1;
            // The selection starts after the 'S', hence the + 1. Both outputs begin at -1, which
            // no pair in these loops uses, so a value that was not written would show.
            protocolQuerySelection(reinterpret_cast<const unsigned char*>(message.data()) + 1,
                                   &readPoint, &readCoord);
            ASSERT_EQ(readPoint, point);
            ASSERT_EQ(readCoord, coord);
        }
    }
}

TEST(ProtocolBytes, QuerySelectionOfShortAndOddBytes)
{
    struct Case {
        const char* bytes;  // the three after 'S'
        int point, coord;
    };
    // The point is ten times the first value plus the second, with no range check. Three NUL bytes
    // give -48 * 10 - 48 = -528 and -48; "::9" gives 10 * 10 + 10 = 110 and 9; 0x80 after '1'
    // gives 10 - 176 = -166. That last string is split in two because a hex escape would otherwise
    // swallow the following 0 as another digit.
    const Case cases[] = {
        {"052", 5, 2},
        {" 52", 5, 2},
        {"\0\0\0", -528, -48},
        {"::9", 110, 9},
        {"1\x80"
         "0",
         -166, 0},
    };
    for (const Case& c : cases) {
        int point = 0;
        int coord = 0;
        protocolQuerySelection(reinterpret_cast<const unsigned char*>(c.bytes), &point, &coord);
        EXPECT_EQ(point, c.point) << c.bytes;
        EXPECT_EQ(coord, c.coord) << c.bytes;
    }
}

TEST(ProtocolBytes, WhichQueriesTheViewerAnswers)
{
    struct Case {
        int mode, point, coord;
        bool answered;
    };
    // Taper and bend answer whatever the selection says, even one decoded from NUL bytes, and
    // twist does not answer. The two nets answer only for their own points, 0 to 15 for the
    // surface and 0 to 63 for the lattice, with coordinates 0 to 2. An unknown mode gives no
    // answer, so a client must not wait for one.
    const Case cases[] = {
        {ModeTaper, -528, -48, true}, {ModeBend, 99, 9, true},
        {ModeTwist, 0, 0, false},     {ModeSurface, 0, 0, true},
        {ModeSurface, 15, 2, true},   {ModeSurface, 16, 0, false},
        {ModeSurface, 5, 3, false},   {ModeSurface, -1, 0, false},
        {ModeSurface, 0, -1, false},  {ModeFfd, 16, 0, true},
        {ModeFfd, 63, 2, true},       {ModeFfd, 64, 0, false},
        {ModeFfd, 0, 3, false},       {9, 0, 0, false},
        {-48, 0, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocolQueryAnswered(c.mode, c.point, c.coord), c.answered)
            << "mode " << c.mode << " point " << c.point << " coord " << c.coord;
    }
}

TEST(ProtocolReplies, QuantitiesTruncateTowardZeroAndClamp)
{
    struct Case {
        double quantity;
        int code;
        const char* text;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 7.99 loses its fraction and becomes 7, while -3.2 and 1e12 are clamped to 0 and 999. The
    // clamp has to come before the conversion to int, because converting a double outside int's
    // range is undefined. NaN compares false with every bound, so it needs a path of its own to
    // reach 0.
    const Case cases[] = {
        {499.0, 499, "499"}, {499.999, 499, "499"}, {7.99, 7, "007"},    {0.7, 0, "000"},
        {-0.7, 0, "000"},    {-3.2, 0, "000"},      {998.9, 998, "998"}, {999.0, 999, "999"},
        {1e12, 999, "999"},  {-1e12, 0, "000"},     {nan, 0, "000"},     {45.0, 45, "045"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocolReplyCode(c.quantity), c.code) << c.quantity;
        EXPECT_EQ(protocolReplyText(protocolReplyCode(c.quantity)), c.text) << c.quantity;
    }
}

TEST(ProtocolReplies, EveryReplyParsesBackAndNothingElseDoes)
{
    for (int code = LowestValidCode; code <= HighestValidCode; ++code) {
        int parsed = -1;
        ASSERT_TRUE(protocolParseReply(protocolReplyText(code), &parsed)) << code;
        ASSERT_EQ(parsed, code);
    }
    // Replies are read more strictly than messages: by the message rules " 49" would pass as 049
    // and "4:9" as 400 + 100 + 9 = 509, but here only three real digits count.
    for (const char* bad : {"", "49", "4a9", " 49", "-49", "4:9"}) {
        int parsed = -1;
        EXPECT_FALSE(protocolParseReply(bad, &parsed)) << bad;
        // A refused reply leaves the caller's variable untouched.
        EXPECT_EQ(parsed, -1);
    }
}

// The values the viewer stores at the ends of each span, and what they read
// back as: at 999 the double products fall just short of the span's end and
// round onto it in single precision.
TEST(ProtocolCodes, StoredValuesAtTheEdges)
{
    struct Case {
        int parameter;
        int code;
        float value;
    };
    // The comparison is exact, so expected values are rounded to float just as the stored ones
    // are. Angles are the code itself in degrees, and 720 is not wrapped. Displacements are (code
    // - 499) * 0.01: code 0 gives -4.99, 499 gives 0 and 999 gives 5.
    const Case cases[] = {
        {ElevationParameter, 360, 360.0f},
        {AzimuthParameter, 720, 720.0f},
        {TaperAmountParameter, 0, 0.0f},
        {TaperAmountParameter, 999, 1.0f},
        {TaperAmountParameter, 500, static_cast<float>(500 * 0.001001001001001)},
        {TaperCentreParameter, 0, -2.0f},
        {TaperCentreParameter, 999, 2.0f},
        {BendCentreParameter, 0, -2.0f},
        {BendCentreParameter, 999, 2.0f},
        {TwistAngleParameter, 999, HalfPi},
        {BendRateParameter, 999, 0.5f},
        {SurfaceDisplacementParameter, 499, 0.0f},
        {SurfaceDisplacementParameter, 0, static_cast<float>(-4.99)},
        {LatticeDisplacementParameter, 999, 5.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocolValueOfCode(c.parameter, c.code), c.value)
            << protocolParameterName(c.parameter) << " " << c.code;
    }
}

// What the viewer replies for a value set with each of the edge codes; where
// the single-precision value lies below the code's exact value, the reply
// truncates to one less.
TEST(ProtocolCodes, EdgeCodesReadBack)
{
    struct Case {
        int parameter;
        int readBack[6];  // codes 0, 1, 499, 500, 998, 999
    };
    const int codes[6] = {0, 1, 499, 500, 998, 999};
    // Surface code 998 stores 4.99, which no float holds exactly; the nearest one lies just below,
    // so it reads back as 997. Code 999 stores exactly 5 and comes back whole, as do the angles,
    // which are whole numbers.
    const Case cases[] = {
        {ElevationParameter, {0, 1, 499, 500, 998, 999}},
        {AzimuthParameter, {0, 1, 499, 500, 998, 999}},
        {TaperAmountParameter, {0, 0, 499, 499, 998, 999}},
        {TaperCentreParameter, {0, 0, 499, 499, 998, 999}},
        {TwistAngleParameter, {0, 0, 499, 500, 998, 999}},
        {BendRateParameter, {0, 0, 499, 499, 998, 999}},
        {BendCentreParameter, {0, 0, 499, 499, 998, 999}},
        {SurfaceDisplacementParameter, {0, 0, 499, 499, 997, 999}},
        {LatticeDisplacementParameter, {0, 0, 499, 499, 997, 999}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(protocolCodeOfValue(c.parameter, protocolValueOfCode(c.parameter, codes[i])),
                      c.readBack[i])
                << protocolParameterName(c.parameter) << " " << codes[i];
        }
    }
    // A centre at 0, as a mode change leaves it, reads as the rest code.
    EXPECT_EQ(protocolCodeOfValue(TaperCentreParameter, 0.0f), NetRestCode);
    // The span from -2 to 2 has 999 steps, so 0 falls at 499.5 and truncates to 499.
    EXPECT_EQ(protocolCodeOfValue(BendCentreParameter, 0.0f), NetRestCode);
}

TEST(ProtocolCodes, EveryCodeReadsBackAsItselfOrOneLess)
{
    for (int parameter = 0; parameter < ProtocolParameterCount; ++parameter) {
        for (int code = LowestValidCode; code <= HighestValidCode; ++code) {
            const int back = protocolCodeOfValue(parameter, protocolValueOfCode(parameter, code));
            // Whoever compares a reply with the code that was sent has to accept one less as well,
            // but never one more.
            ASSERT_TRUE(back == code || back == code - 1 || (code == 0 && back == 0))
                << protocolParameterName(parameter) << " " << code << " read back as " << back;
        }
    }
}

TEST(ProtocolCodes, NetCoordinatesFollowTheirRestValue)
{
    struct Case {
        float rest;
        int code;
        float coordinate;
        int readBack;
    };
    // The coordinate is rest + (code - 499) * 0.01, so 520 adds 0.21. Code -5328 comes from three
    // NUL bytes, -4800 - 480 - 48, and moves the point by -58.27. Such a coordinate is stored as
    // it is; only the code read back is clamped to 0 or 999.
    const Case cases[] = {
        {-3.0f, 520, static_cast<float>(-3.0 + 0.21), 520},
        {-3.0f, 0, static_cast<float>(-3.0 - 4.99), 0},
        {-3.0f, 999, 2.0f, 999},
        {-3.0f, 499, -3.0f, 499},
        // The stored z lies a little below -0.79, so it reads back one less.
        {-1.0f, 520, static_cast<float>(-1.0 + 0.21), 519},
        {-2.0f, 0, static_cast<float>(-6.99), 0},
        {-2.0f, 999, 3.0f, 999},
        // Codes from bytes that are not digits go far beyond the net, unchecked.
        {-2.0f, 2408, static_cast<float>(-2.0 + 19.09), 999},
        {-2.0f, -5328, static_cast<float>(-2.0 - 58.27), 0},
    };
    for (const Case& c : cases) {
        const float coordinate = protocolNetCoordinate(c.rest, c.code);
        EXPECT_EQ(coordinate, c.coordinate) << c.rest << " " << c.code;
        EXPECT_EQ(protocolNetCode(c.rest, coordinate), c.readBack) << c.rest << " " << c.code;
    }
}

TEST(ProtocolCodes, TheParameterEachModeEdits)
{
    struct Case {
        int mode, centreSelected, parameter;
    };
    // The centre flag matters only for taper and bend, which have two parameters to edit; twist
    // and the nets give the same one either way, and an unknown mode gives NoParameter.
    const Case cases[] = {
        {ModeTaper, 0, TaperAmountParameter},
        {ModeTaper, 1, TaperCentreParameter},
        {ModeTwist, 0, TwistAngleParameter},
        {ModeTwist, 1, TwistAngleParameter},
        {ModeBend, 0, BendRateParameter},
        {ModeBend, 1, BendCentreParameter},
        {ModeSurface, 1, SurfaceDisplacementParameter},
        {ModeFfd, 0, LatticeDisplacementParameter},
        {5, 0, NoParameter},
        {-48, 0, NoParameter},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(protocolEditedParameter(c.mode, c.centreSelected), c.parameter)
            << "mode " << c.mode << " centre " << c.centreSelected;
    }
    // EXPECT_STREQ compares the characters; EXPECT_EQ on C strings would compare their addresses.
    EXPECT_STREQ(protocolParameterName(TaperAmountParameter), "taper amount");
    EXPECT_STREQ(protocolParameterName(NoParameter), "none");
}

TEST(ProtocolModes, WhatAModeChangeResets)
{
    struct Case {
        int mode;
        bool parameters, surface, lattice;
    };
    // A known mode resets only what it works with and leaves the rest as it was, so surface rests
    // its own net but not the lattice. A number that is no mode, such as 5 or -48, resets all
    // three.
    const Case cases[] = {
        {ModeTaper, true, false, false}, {ModeTwist, true, false, false},
        {ModeBend, true, false, false},  {ModeSurface, false, true, false},
        {ModeFfd, false, false, true},   {5, true, true, true},
        {9, true, true, true},           {-48, true, true, true},
    };
    for (const Case& c : cases) {
        const ModeReset reset = protocolModeReset(c.mode);
        EXPECT_EQ(reset.clearsParameters, c.parameters) << c.mode;
        EXPECT_EQ(reset.restsSurface, c.surface) << c.mode;
        EXPECT_EQ(reset.restsLattice, c.lattice) << c.mode;
        // From here on the values do not depend on the mode: even an unknown one zeroes the view
        // and the selection and shows the controls.
        EXPECT_EQ(reset.amount, 0.0f);
        EXPECT_EQ(reset.centre, 0.0f);
        EXPECT_EQ(reset.elevationDeg, 0.0f);
        EXPECT_EQ(reset.azimuthDeg, 0.0f);
        EXPECT_EQ(reset.showControls, 1);
        EXPECT_EQ(reset.selPoint, 0);
        EXPECT_EQ(reset.selCoord, 0);
        EXPECT_EQ(reset.centreSelected, 0);
    }
    EXPECT_EQ(protocolToggled(0), 1);
    EXPECT_EQ(protocolToggled(1), 0);
    // Anything but 0 counts as on, so a flag holding -48 turns to 0, not to some other nonzero
    // value.
    EXPECT_EQ(protocolToggled(-48), 0);
}

}  // namespace
