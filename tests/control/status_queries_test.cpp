/*
 * Checks the replies to status queries, the messages that start with S, against the scene record
 * shared by the tests. A test first sends a set-mode message (0 and the mode digit), then mixes
 * queries with set-values (6 and a three-digit code). In the surface and lattice modes, 3 and 4, a
 * query names a point and a coordinate, stores them as the selection that later set-values move,
 * and reports the displacement from rest. In taper and bend, 0 and 2, it flips centreSelected and
 * reports the parameter now selected. A query therefore writes as well as reads, so the order of
 * the messages decides what each reply means.
 */
#include <string>

#include <gtest/gtest.h>

#include "control/status_queries.h"
#include "control_test_support.h"

namespace {

// Rounded to float because the test compares it with the float scene.amount by exact equality.
const float HalfPi = static_cast<float>(1.5707963267948966);

class StatusQueryTest : public ControlLinkTest {};

TEST_F(StatusQueryTest, SurfaceExchangeSelectsAPointAndReportsItsDisplacement)
{
    // Setting the mode lays the net out at rest, so the first query reports a displacement of 0,
    // which is code 499.
    deliver("0300");
    EXPECT_EQ(query("S052"), "499");
    EXPECT_EQ(scene.selPoint, 5);
    EXPECT_EQ(scene.selCoord, 2);
    EXPECT_EQ(scene.centreSelected, 0);

    // One code step is 0.01 and 499 is no move, so 520 shifts z by (520 - 499) / 100 = 0.21 from
    // its rest at -1. Each set-value counts from the rest position and not from the last one,
    // which is why 6000 and 6999 below read back as the two ends.
    deliver("6520");
    EXPECT_EQ(scene.surfaceCurrent[5].z, static_cast<float>(-1.0 + 0.21));
    EXPECT_EQ(query("S052"), "519");  // the float lies a little below -0.79
    deliver("6000");
    EXPECT_EQ(query("S052"), "000");
    deliver("6999");
    EXPECT_EQ(query("S052"), "999");
    EXPECT_EQ(replyCalls, 1);
    EXPECT_EQ(scene.centreSelected, 0);
}

TEST_F(StatusQueryTest, LatticeQueryOfTheLastPoint)
{
    deliver("0400");
    EXPECT_EQ(query("S632"), "499");
    EXPECT_EQ(scene.selPoint, 63);
    EXPECT_EQ(scene.selCoord, 2);
    deliver("6999");
    // The rest z of point 63 is 2, and code 999 adds (999 - 499) / 100 = 5.
    EXPECT_EQ(scene.latticeCurrent[63].z, 7.0f);
    EXPECT_EQ(query("S632"), "999");
    // Point 16 is in the lattice even though it is not in the surface net.
    EXPECT_EQ(query("S160"), "499");
    EXPECT_EQ(scene.selPoint, 16);
}

TEST_F(StatusQueryTest, TaperAndBendQueriesAlternateWhateverTheirDigits)
{
    struct Case {
        std::string mode;
        std::string bytes;
    };
    // The digits decode to values inside and far outside a net; taper and bend must ignore them
    // and only alternate.
    const Case cases[] = {
        {"0000", "S000"},
        {"0000", "S999"},
        {"0000", std::string("S", 1)},
        {"0000", "S\x80\x80\x80"},
        {"0200", "S000"},
        {"0200", "S999"},
        {"0200", std::string("S", 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.bytes);
        // Setting the mode also puts centreSelected back to 0. The third query of the case before
        // left it at 1, so without that the first reply here would be the amount.
        deliver(c.mode);
        const SceneState before = scene;
        EXPECT_EQ(query(c.bytes), "499");  // the centre 0, between codes 499 and 500
        EXPECT_EQ(scene.centreSelected, 1);
        EXPECT_EQ(query(c.bytes), "000");  // the amount 0
        EXPECT_EQ(scene.centreSelected, 0);
        EXPECT_EQ(query(c.bytes), "499");
        EXPECT_EQ(scene.centreSelected, 1);
        // Three flips starting from 0 end at 1, and nothing else in the record may have moved.
        SceneState expected = before;
        expected.centreSelected = 1;
        EXPECT_TRUE(sameScene(scene, expected));
    }
}

enum class Parameter { Amount, Centre };

// Sets a parameter with one SetValue and returns the reply of the query that
// reports it.
std::string readBack(const std::string& mode, Parameter parameter, const std::string& setValue)
{
    // Both paths rely on the mode message leaving the amount selected: a set-value sent at once
    // reaches the amount, while the centre needs one query first to flip the selection.
    deliver(mode);
    if (parameter == Parameter::Amount) {
        deliver(setValue);
        query("S000");         // reports the centre, selects it
        return query("S000");  // reports the amount
    }
    query("S000");  // selects the centre
    deliver(setValue);
    query("S000");         // reports the amount, selects it
    return query("S000");  // reports the centre
}

TEST_F(StatusQueryTest, ParametersReadBackAsTheirCode)
{
    struct Case {
        std::string mode;
        Parameter parameter;
        std::string setValue;
        std::string reply;
    };
    // The way through a float and back to a whole code can lose one step, so 500 returns as 499
    // and 1 as 000, while the end codes 0 and 999 must return unchanged.
    const Case cases[] = {
        {"0000", Parameter::Amount, "6500", "499"},  // just short of 500
        {"0000", Parameter::Amount, "6999", "999"},
        {"0000", Parameter::Amount, "6001", "000"},
        {"0000", Parameter::Amount, "6:00", "999"},               // code 1000, clamped
        {"0000", Parameter::Amount, std::string("6", 1), "000"},  // code -5328, clamped
        {"0000", Parameter::Centre, "6500", "499"},
        {"0000", Parameter::Centre, "6999", "999"},
        {"0000", Parameter::Centre, "6000", "000"},
        {"0200", Parameter::Centre, "6500", "499"},
        {"0200", Parameter::Centre, "6999", "999"},
        {"0200", Parameter::Amount, "6999", "999"},
        {"0200", Parameter::Amount, "6000", "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.setValue);
        EXPECT_EQ(readBack(c.mode, c.parameter, c.setValue), c.reply);
    }
}

// The displacement is the difference of the two floats taken in double
// precision; a difference taken in float gives another code for these.
TEST_F(StatusQueryTest, NetDisplacementIsTakenInDoublePrecision)
{
    struct Case {
        std::string mode;
        std::string select;
        std::string setValue;
        std::string reply;
    };
    // Take 6559 at rest -1: the move is 0.60, and the stored float nearest -0.4 is about
    // -0.400000006. In double the difference from rest is 0.599999994, just under the step, so the
    // reply is 558. A float difference would round up to 0.60000002 and give 559.
    const Case cases[] = {
        {"0300", "S000", "6703", "703"},                                   // rest -3
        {"0300", "S000", "6709", "709"}, {"0300", "S052", "6559", "558"},  // rest -1
        {"0400", "S000", "6603", "603"},                                   // rest -2
        {"0400", "S000", "6618", "617"}, {"0400", "S632", "6004", "003"},  // rest 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode + " " + c.select + " " + c.setValue);
        deliver(c.mode);
        query(c.select);
        deliver(c.setValue);
        EXPECT_EQ(query(c.select), c.reply);
    }
}

TEST_F(StatusQueryTest, EveryCodeReadsBackAsItselfOrOneLess)
{
    struct Case {
        const char* name;
        std::string mode;
        Parameter parameter;  // ignored for the nets
        std::string select;   // the net query that selects the coordinate
    };
    const Case cases[] = {
        {"taper amount", "0000", Parameter::Amount, ""},
        {"taper centre", "0000", Parameter::Centre, ""},
        {"bend amount", "0200", Parameter::Amount, ""},
        {"bend centre", "0200", Parameter::Centre, ""},
        {"surface point 5 z", "0300", Parameter::Amount, "S052"},
        {"surface point 10 x", "0300", Parameter::Amount, "S100"},
        {"lattice point 21 y", "0400", Parameter::Amount, "S211"},
        {"lattice point 63 z", "0400", Parameter::Amount, "S632"},
    };
    for (const Case& c : cases) {
        for (int value = 0; value <= 999; ++value) {
            const std::string setValue = "6" + code(value);
            std::string reply;
            if (c.select.empty()) {
                reply = readBack(c.mode, c.parameter, setValue);
            } else {
                // The mode message resets the selection to point 0, x, so the select query has to
                // come between it and the set-value, or the wrong coordinate would move.
                deliver(c.mode);
                query(c.select);
                deliver(setValue);
                reply = query(c.select);
            }
            // Code 0 has no lower neighbour, so it must read back exactly; the check on value also
            // keeps code() from being asked for -1. The failure is not fatal, so one run lists
            // every code that is off.
            if (reply != code(value) && (value == 0 || reply != code(value - 1))) {
                ADD_FAILURE() << c.name << ": code " << value << " reads back as " << reply;
            }
        }
    }
}

TEST_F(StatusQueryTest, TwistAndModesOutsideZeroToFourSendNothingAndChangeNothing)
{
    for (const char* mode : {"0100", "0500", "0900", "0\0\0\0"}) {
        // The explicit length keeps the zero bytes of the last entry, which would otherwise end
        // the string after one character. A zero byte decodes as 0 - 48, so that entry sets mode
        // -48.
        deliver(std::string(mode, 4));
        for (const std::string& bytes :
             {std::string("S052"), std::string("S999"), std::string("S", 1), std::string("S632")}) {
            const SceneState before = scene;
            EXPECT_EQ(query(bytes), "") << "mode " << scene.mode;
            EXPECT_TRUE(sameScene(scene, before)) << "mode " << scene.mode;
        }
    }
    // Back to twist, since the loop ended in mode -48. The query must not flip centreSelected
    // here, and the set-value that follows moves the amount, which reaches HalfPi at code 999.
    deliver("0100");
    query("S000");
    EXPECT_EQ(scene.centreSelected, 0);
    deliver("6999");
    EXPECT_EQ(scene.amount, HalfPi);
}

struct OutOfNetCase {
    const char* name;
    std::string mode;
    std::string bytes;
    // The selection expected after decoding, kept even when it lies outside the net or is
    // negative.
    int selPoint;
    int selCoord;
};

// The parameter comes through WithParamInterface because ControlLinkTest already brings the gtest
// fixture base; TestWithParam would add a second one.
class OutOfNetQueryTest : public ControlLinkTest,
                          public ::testing::WithParamInterface<OutOfNetCase> {};

TEST_P(OutOfNetQueryTest, StoresTheSelectionSendsNothingAndSetValueChangesNothing)
{
    const OutOfNetCase& c = GetParam();
    deliver(c.mode);
    const SceneState before = scene;

    EXPECT_EQ(query(c.bytes), "");

    // Only the selection may differ. It is stored although the query gets no answer, so the
    // selection from before does not stay in force.
    SceneState expected = before;
    expected.selPoint = c.selPoint;
    expected.selCoord = c.selCoord;
    EXPECT_TRUE(sameScene(scene, expected));
    EXPECT_EQ(scene.selPoint, c.selPoint);
    EXPECT_EQ(scene.selCoord, c.selCoord);

    // None of these codes is 499, so a write to a coordinate at rest would show as a change.
    for (const char* value : {"6999", "6000", "6520"}) {
        deliver(value);
        EXPECT_TRUE(sameScene(scene, expected)) << value;
    }
    EXPECT_EQ(capturedReplies, "");
}

// The point is 10 * d1 + d2 and the coordinate d3, each digit being the signed byte minus 48. A
// lone S is followed by zero bytes: 10 * -48 - 48 = -528, and -48. Byte 0x80 is -128, so its digit
// is -176 and the point -1760; a colon is digit 10, giving point 100. The high-byte literal is
// split because the hex escape would otherwise take in the zeros after it.
INSTANTIATE_TEST_SUITE_P(
    SurfaceAndLattice, OutOfNetQueryTest,
    ::testing::Values(OutOfNetCase{"SurfacePoint16", "0300", "S160", 16, 0},
                      OutOfNetCase{"SurfacePoint99", "0300", "S990", 99, 0},
                      OutOfNetCase{"SurfaceCoord3", "0300", "S053", 5, 3},
                      OutOfNetCase{"SurfaceCoord9", "0300", "S159", 15, 9},
                      OutOfNetCase{"SurfaceLoneS", "0300", std::string("S", 1), -528, -48},
                      OutOfNetCase{"SurfaceNegativeCoord", "0300", "S05/", 5, -1},
                      OutOfNetCase{"SurfaceHighByte", "0300",
                                   "S\x80"
                                   "00",
                                   -1760, 0},
                      OutOfNetCase{"SurfaceColon", "0300", "S:00", 100, 0},
                      OutOfNetCase{"LatticePoint64", "0400", "S640", 64, 0},
                      OutOfNetCase{"LatticePoint99", "0400", "S990", 99, 0},
                      OutOfNetCase{"LatticeCoord3", "0400", "S053", 5, 3},
                      OutOfNetCase{"LatticeLastPointCoord3", "0400", "S633", 63, 3},
                      OutOfNetCase{"LatticeLoneS", "0400", std::string("S", 1), -528, -48},
                      OutOfNetCase{"LatticeHighCoord", "0400", "S01\xff", 1, -49}),
    [](const ::testing::TestParamInfo<OutOfNetCase>& param) {
        // gtest builds the test name from this, so names in the table must be unique and hold only
        // letters, digits or underscores.
        return std::string(param.param.name);
    });

TEST_F(StatusQueryTest, AValidQueryAfterAnOutOfNetOneWorksAgain)
{
    deliver("0300");
    query("S990");
    EXPECT_EQ(query("S152"), "499");
    deliver("6999");
    // Point 15 rests at z = 3, and code 999 adds 5.
    EXPECT_EQ(scene.surfaceCurrent[15].z, 8.0f);
    EXPECT_EQ(query("S152"), "999");
}

TEST_F(StatusQueryTest, AnsweredDirectlyWithTheBytesAsRead)
{
    deliver("0300");
    // Four message bytes and a closing zero, the same layout as the buffer the dispatch works on;
    // the digits 1, 2, 1 name point 12, y.
    const unsigned char bytes[5] = {'S', '1', '2', '1', 0};
    answerStatusQuery(bytes);
    EXPECT_EQ(capturedReplies, "499");
    EXPECT_EQ(scene.selPoint, 12);
    EXPECT_EQ(scene.selCoord, 1);
}

}  // namespace
