/*
 * Checks what applyCommand does to the global scene, with commands decoded from raw bytes or built
 * from digits directly. Tests that depend on a mode set it first, since that message also resets
 * the camera, the selection and, by mode, the parameters or the nets; then they send values and
 * read the scene back. Expected values are worked out in double, cast to float and compared
 * exactly. To show that nothing else moved, a copy of the scene gets the one expected edit and is
 * compared through sameScene.
 */
#include <cmath>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "control/command_handling.h"
#include "control_test_support.h"

namespace {

// Decodes the bytes as the poll does and hands them to applyCommand.
void apply(const std::string& bytes)
{
    // The buffer starts as zeros, so a string shorter than four bytes acts as a short message:
    // each absent byte decodes to 0 - 48 = -48. Bytes past the fourth are dropped.
    unsigned char buffer[MessageLength + 1] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    // The caller owns the returned heap array, so the digits are copied into the message before it
    // is freed.
    int* digits = decodeDigits(MessageLength, buffer);
    const CommandMessage message = {digits[0], digits[1], digits[2], digits[3]};
    std::free(digits);
    applyCommand(message);
}

// Splits a code into message digits: 520 becomes 5, 2, 0. The first is not reduced modulo 10, so a
// value of 1000 would give 10, 0, 0.
CommandMessage setValueMessage(int value)
{
    return {SetValueKind, value / 100, value / 10 % 10, value % 10};
}

// Marks a row without a known exact float. NaN compares unequal even to itself, so it has to be
// tested with isnan.
const float NoLiteral = NAN;
const float HalfPi = static_cast<float>(1.5707963267948966);  // nearest float to pi/2

enum class Target { Amount, Centre, Net };

// One SetValue on a prepared scene. The message holds decoded digits, so it can carry values
// outside 0 to 9.
struct SetValueCase {
    const char* name;
    int mode;
    int centreSelected;
    int selPoint;
    int selCoord;
    CommandMessage message;
    Target target;
    double formula;  // the value in double precision, rounded once when stored
    float literal;   // the exact float expected, where there is a known one
};

// Finds the float a case should change, in the live scene or in the expected copy alike.
float* targetOf(SceneState& state, int mode, Target target, int selPoint, int selCoord)
{
    switch (target) {
    case Target::Amount:
        return &state.amount;
    case Target::Centre:
        return &state.centre;
    case Target::Net:
        break;
    }
    Point3* net = mode == ModeSurface ? state.surfaceCurrent : state.latticeCurrent;
    // The net is read as a run of floats, three to a point: point 5, coordinate 2 is float 17.
    // Unlike netCoordinate this makes no range check, so a row must name a point inside its net.
    return reinterpret_cast<float*>(net) + 3 * selPoint + selCoord;
}

class SetValueTest : public ControlLinkTest, public ::testing::WithParamInterface<SetValueCase> {};

TEST_P(SetValueTest, StoresTheDoubleResultRoundedOnceAndNothingElse)
{
    const SetValueCase& c = GetParam();
    // The mode message clears the selection, so it has to come before the selection is set below.
    apply(std::string("0") + static_cast<char>('0' + c.mode) + "00");
    ASSERT_EQ(scene.mode, c.mode);
    scene.centreSelected = c.centreSelected;
    scene.selPoint = c.selPoint;
    scene.selCoord = c.selCoord;
    // Copied after the setup and before the command, so the setup does not count as a change.
    SceneState expected = scene;

    applyCommand(c.message);

    const float stored = *targetOf(scene, c.mode, c.target, c.selPoint, c.selCoord);
    EXPECT_EQ(stored, static_cast<float>(c.formula));
    // The literal is a second check beside the formula, for rows whose result is a known float,
    // such as 1.0f for 999 * TaperAmount.
    if (!std::isnan(c.literal)) {
        EXPECT_EQ(stored, c.literal);
    }
    *targetOf(expected, c.mode, c.target, c.selPoint, c.selCoord) = static_cast<float>(c.formula);
    EXPECT_TRUE(sameScene(scene, expected));
}

// Step per code for each parameter. At code 999 the taper amount rounds to 1.0f, the centre, after
// its offset of -2, to 2.0f, the bend amount to 0.5f and the twist to HalfPi.
const double TaperAmount = 0.001001001001001;
const double Centre = 0.004004004004;
const double BendAmount = 0.0005005005005;
const double Twist = 0.00157236869549;
// Worked out in float and only then widened, as latticeCoordinate(1) does it: 1 * 4 / 3 - 2, about
// -0.667. Working in double would give a slightly different rest value.
const double LatticeThird = static_cast<double>(4.0f / 3.0f - 2.0f);

// A net coordinate moves 0.01 per code from its rest value, with 499 as no displacement: for x of
// surface point 0, code 0 gives -3 - 4.99 = -7.99 and code 999 gives -3 + 5 = 2. Three digits of
// -48 make the value -4800 - 480 - 48 = -5328.
INSTANTIATE_TEST_SUITE_P(
    EveryMode, SetValueTest,
    ::testing::Values(SetValueCase{"TaperAmountTop", ModeTaper, 0, 0, 0, setValueMessage(999),
                                   Target::Amount, 999 * TaperAmount, 1.0f},
                      SetValueCase{"TaperAmountZero", ModeTaper, 0, 0, 0, setValueMessage(0),
                                   Target::Amount, 0.0, 0.0f},
                      SetValueCase{"TaperAmountMiddle", ModeTaper, 0, 0, 0, setValueMessage(500),
                                   Target::Amount, 500 * TaperAmount, NoLiteral},
                      SetValueCase{"TaperAmountCode1000",
                                   ModeTaper,
                                   0,
                                   0,
                                   0,
                                   {6, 10, 0, 0},
                                   Target::Amount,
                                   1000 * TaperAmount,
                                   NoLiteral},
                      SetValueCase{"TaperAmountShortRead",
                                   ModeTaper,
                                   0,
                                   0,
                                   0,
                                   {6, -48, -48, -48},
                                   Target::Amount,
                                   -5328 * TaperAmount,
                                   NoLiteral},
                      SetValueCase{"TaperCentreBottom", ModeTaper, 1, 0, 0, setValueMessage(0),
                                   Target::Centre, 0 * Centre - 2.0, -2.0f},
                      SetValueCase{"TaperCentreTop", ModeTaper, 1, 0, 0, setValueMessage(999),
                                   Target::Centre, 999 * Centre - 2.0, 2.0f},
                      SetValueCase{"TaperCentreMiddle", ModeTaper, 1, 0, 0, setValueMessage(500),
                                   Target::Centre, 500 * Centre - 2.0, NoLiteral},
                      SetValueCase{"TwistTop", ModeTwist, 0, 0, 0, setValueMessage(999),
                                   Target::Amount, 999 * Twist, HalfPi},
                      SetValueCase{"TwistMiddle", ModeTwist, 0, 0, 0, setValueMessage(500),
                                   Target::Amount, 500 * Twist, NoLiteral},
                      SetValueCase{"TwistIgnoresCentreSelection", ModeTwist, 1, 0, 0,
                                   setValueMessage(999), Target::Amount, 999 * Twist, HalfPi},
                      SetValueCase{"BendAmountTop", ModeBend, 0, 0, 0, setValueMessage(999),
                                   Target::Amount, 999 * BendAmount, 0.5f},
                      SetValueCase{"BendAmountMiddle", ModeBend, 0, 0, 0, setValueMessage(500),
                                   Target::Amount, 500 * BendAmount, NoLiteral},
                      SetValueCase{"BendCentreBottom", ModeBend, 1, 0, 0, setValueMessage(0),
                                   Target::Centre, -2.0, -2.0f},
                      SetValueCase{"BendCentreTop", ModeBend, 1, 0, 0, setValueMessage(999),
                                   Target::Centre, 999 * Centre - 2.0, 2.0f},
                      SetValueCase{"BendCentreMiddle", ModeBend, 1, 0, 0, setValueMessage(500),
                                   Target::Centre, 500 * Centre - 2.0, NoLiteral},
                      SetValueCase{"SurfaceCode520", ModeSurface, 0, 0, 0, setValueMessage(520),
                                   Target::Net, -3.0 + 21 * 0.01, NoLiteral},
                      SetValueCase{"SurfaceCode0", ModeSurface, 0, 0, 0, setValueMessage(0),
                                   Target::Net, -3.0 + -499 * 0.01, static_cast<float>(-7.99)},
                      SetValueCase{"SurfaceCode999", ModeSurface, 0, 0, 0, setValueMessage(999),
                                   Target::Net, -3.0 + 500 * 0.01, 2.0f},
                      SetValueCase{"SurfaceCode499", ModeSurface, 0, 0, 0, setValueMessage(499),
                                   Target::Net, -3.0, -3.0f},
                      SetValueCase{"SurfacePoint5Z", ModeSurface, 0, 5, 2, setValueMessage(520),
                                   Target::Net, -1.0 + 21 * 0.01, static_cast<float>(-0.79)},
                      SetValueCase{"SurfaceLastPointY", ModeSurface, 0, 15, 1, setValueMessage(600),
                                   Target::Net, 0.0 + 101 * 0.01, static_cast<float>(1.01)},
                      SetValueCase{"LatticeCode0", ModeFfd, 0, 0, 0, setValueMessage(0),
                                   Target::Net, -2.0 + -499 * 0.01, static_cast<float>(-6.99)},
                      SetValueCase{"LatticeCode499", ModeFfd, 0, 0, 0, setValueMessage(499),
                                   Target::Net, -2.0, -2.0f},
                      SetValueCase{"LatticeCode999", ModeFfd, 0, 0, 0, setValueMessage(999),
                                   Target::Net, -2.0 + 500 * 0.01, 3.0f},
                      SetValueCase{"LatticeThirdCoordinate", ModeFfd, 0, 21, 1,
                                   setValueMessage(500), Target::Net, LatticeThird + 1 * 0.01,
                                   NoLiteral},
                      SetValueCase{"LatticeLastPointZ", ModeFfd, 0, 63, 2, setValueMessage(999),
                                   Target::Net, 2.0 + 500 * 0.01, 7.0f}),
    [](const ::testing::TestParamInfo<SetValueCase>& param) {
        // googletest needs these names unique and made of letters, digits and underscores, so a
        // new row's name must keep to that.
        return std::string(param.param.name);
    });

class CommandTest : public ControlLinkTest {};

// Every code of every parameter: the double result rounded once. Rounding the
// product to float before the offset or the rest value is added, or working
// in float, gives another float for many codes.
TEST_F(CommandTest, EveryCodeStoresTheOnceRoundedDoubleResult)
{
    struct Case {
        const char* name;
        int mode;
        int centreSelected;
        int selPoint, selCoord;
        Target target;
        double factor;
        double offset;  // added after the product; the rest value for the nets
    };
    // The offset of a net row is the rest coordinate from the scene layout. Surface point 6 is i =
    // 1, j = 2, so its z is (2 - 1.5) * 2 = 1; lattice point 21 is 16 + 4 + 1, so its y is
    // latticeCoordinate(1).
    const Case cases[] = {
        {"taper amount", ModeTaper, 0, 0, 0, Target::Amount, TaperAmount, 0.0},
        {"taper centre", ModeTaper, 1, 0, 0, Target::Centre, Centre, -2.0},
        {"twist angle", ModeTwist, 0, 0, 0, Target::Amount, Twist, 0.0},
        {"bend amount", ModeBend, 0, 0, 0, Target::Amount, BendAmount, 0.0},
        {"bend centre", ModeBend, 1, 0, 0, Target::Centre, Centre, -2.0},
        {"surface point 0 x", ModeSurface, 0, 0, 0, Target::Net, 0.01, -3.0},
        {"surface point 6 z", ModeSurface, 0, 6, 2, Target::Net, 0.01, 1.0},
        {"lattice point 21 y", ModeFfd, 0, 21, 1, Target::Net, 0.01, LatticeThird},
        {"lattice point 63 x", ModeFfd, 0, 63, 0, Target::Net, 0.01, 2.0},
    };
    for (const Case& c : cases) {
        apply(std::string("0") + static_cast<char>('0' + c.mode) + "00");
        scene.centreSelected = c.centreSelected;
        scene.selPoint = c.selPoint;
        scene.selCoord = c.selCoord;
        for (int value = 0; value <= 999; ++value) {
            applyCommand(setValueMessage(value));
            // A net code counts from 499, so 0 gives -499 steps and 999 gives 500.
            const int multiplier = c.target == Target::Net ? value - 499 : value;
            const float expected = static_cast<float>(multiplier * c.factor + c.offset);
            const float stored = *targetOf(scene, c.mode, c.target, c.selPoint, c.selCoord);
            // The comparison has no tolerance, because a difference in the last bit is what the
            // test looks for. The loop goes on after a failure, so each differing code is listed.
            if (stored != expected) {
                ADD_FAILURE() << c.name << ", code " << value << ": " << stored << " instead of "
                              << expected;
            }
        }
    }
}

// 6600 moves x to -3 + 1.01 = -1.99. The 6520 after it must give -3 + 0.21 = -2.79, counted from
// rest, and not -1.78, counted from the last position.
TEST_F(CommandTest, DisplacementIsAbsoluteNotCumulative)
{
    apply("0300");
    apply("6600");
    apply("6520");
    EXPECT_EQ(scene.surfaceCurrent[0].x, static_cast<float>(-3.0 + 21 * 0.01));
    apply("6499");
    EXPECT_EQ(scene.surfaceCurrent[0].x, -3.0f);
    EXPECT_EQ(scene.surfaceRest[0].x, -3.0f);
}

TEST_F(CommandTest, SetValueOutsideTheFiveModesChangesNothing)
{
    // The last entry holds zero bytes, so the string is built with an explicit length of 4; its
    // mode decodes to -48.
    for (const char* mode : {"0500", "0700", "0900", "0\0\0\0"}) {
        apply(std::string(mode, 4));
        for (const char* value : {"6999", "6000", "6520"}) {
            const SceneState before = scene;
            apply(value);
            EXPECT_TRUE(sameScene(scene, before)) << "mode " << scene.mode << " value " << value;
        }
    }
}

TEST_F(CommandTest, SetModeStoresTheDigitUncheckedAndResetsForIt)
{
    // The flags say what the mode's reset does: 0 to 2 clear amount and centre and leave both
    // nets, 3 and 4 keep the parameters and lay out their own net, and the other modes do all of
    // it.
    struct Case {
        std::string bytes;
        int mode;
        bool keepsParameters, laysSurface, laysLattice;
    };
    // The second byte alone picks the mode, so 0299 is mode 2. A space counts as 0, and a colon
    // gives 58 - 48 = 10.
    const Case cases[] = {
        {"0000", 0, false, false, false},
        {"0100", 1, false, false, false},
        {"0299", 2, false, false, false},
        {"0300", 3, true, true, false},
        {"0456", 4, true, false, true},
        {" 3  ", 3, true, true, false},
        {"0500", 5, false, true, true},
        {"0900", 9, false, true, true},
        {std::string("0", 1), -48, false, true, true},
        {"0:00", 10, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starts each row from laid-out nets, then sets fields away from their reset values so
        // that a skipped reset shows. 77 is a mode no row gives.
        resetSceneFully();
        scene.mode = 77;
        scene.solid = 1;
        scene.showTorus = 0;
        scene.showControls = 0;
        scene.elevationDeg = 30.0f;
        scene.azimuthDeg = 40.0f;
        scene.amount = 0.25f;
        scene.centre = -0.5f;
        scene.centreSelected = 1;
        scene.selPoint = 9;
        scene.selCoord = 1;
        scene.surfaceCurrent[9].y = 1.5f;
        scene.latticeCurrent[8].z = -1.5f;

        apply(c.bytes);

        EXPECT_EQ(scene.mode, c.mode);
        EXPECT_EQ(scene.solid, 1);
        EXPECT_EQ(scene.showTorus, 0);
        EXPECT_EQ(scene.showControls, 1);
        EXPECT_EQ(scene.elevationDeg, 0.0f);
        EXPECT_EQ(scene.azimuthDeg, 0.0f);
        EXPECT_EQ(scene.centreSelected, 0);
        EXPECT_EQ(scene.selPoint, 0);
        EXPECT_EQ(scene.selCoord, 0);
        EXPECT_EQ(scene.amount, c.keepsParameters ? 0.25f : 0.0f);
        EXPECT_EQ(scene.centre, c.keepsParameters ? -0.5f : 0.0f);
        EXPECT_EQ(scene.surfaceCurrent[9].y, c.laysSurface ? 0.0f : 1.5f);
        EXPECT_EQ(scene.latticeCurrent[8].z, c.laysLattice ? -2.0f : -1.5f);
    }
}

TEST_F(CommandTest, SetModeToTheModeInForceResetsItsNet)
{
    // 6999 moves x to 2 and 5000 turns the overlay off, so the second 0300 has something to undo
    // although the mode stays 3.
    apply("0300");
    apply("6999");
    apply("5000");
    apply("0300");
    EXPECT_EQ(scene.surfaceCurrent[0].x, -3.0f);
    EXPECT_EQ(scene.showControls, 1);

    apply("0400");
    apply("6000");
    apply("0400");
    EXPECT_EQ(scene.latticeCurrent[0].x, -2.0f);
}

TEST_F(CommandTest, NetEditsSurviveOtherModesUntilTheirModeReturns)
{
    apply("0300");
    apply("6999");
    apply("0400");
    // Neither the lattice mode nor mode 0 lays out the surface net, so x keeps its 2. Mode 9 lays
    // out both nets, which puts x back at -3 before 0300 arrives.
    apply("0000");
    EXPECT_EQ(scene.surfaceCurrent[0].x, 2.0f);
    apply("0900");
    EXPECT_EQ(scene.surfaceCurrent[0].x, -3.0f);
    apply("0300");
    EXPECT_EQ(scene.mode, ModeSurface);
    apply("6520");
    EXPECT_EQ(scene.surfaceCurrent[0].x, static_cast<float>(-3.0 + 21 * 0.01));
}

TEST_F(CommandTest, TogglesFlipOnceAndRestoreTwiceWhateverTheirDigits)
{
    struct Case {
        std::string bytes;
        int SceneState::*flag;
    };
    const Case cases[] = {
        {"1000", &SceneState::solid},
        {"1999", &SceneState::solid},
        {std::string("1", 1), &SceneState::solid},
        {"2000", &SceneState::showTorus},
        {"2\x80\x80\x80", &SceneState::showTorus},
        {std::string("2", 1), &SceneState::showTorus},
        {"5000", &SceneState::showControls},
        {std::string("5", 1), &SceneState::showControls},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const SceneState before = scene;
        apply(c.bytes);
        SceneState flipped = before;
        // One field of the copy is inverted, so a toggle that touched another would fail. The
        // second send must restore the scene, which also leaves it unchanged for the next row.
        flipped.*c.flag = before.*c.flag == 0 ? 1 : 0;
        EXPECT_TRUE(sameScene(scene, flipped));
        apply(c.bytes);
        EXPECT_TRUE(sameScene(scene, before));
    }
}

TEST_F(CommandTest, AnglesTakeTheMessageValueWithoutWrapOrRangeCheck)
{
    struct Case {
        std::string bytes;
        float SceneState::*angle;
        float degrees;
    };
    // A space counts as 0, so "34 5" is 405, and a colon as 10, so "3:00" is 1000. The byte 0x80
    // is taken as signed: -128 - 48 = -176, times 100 is -17600.
    const Case cases[] = {
        {"3360", &SceneState::elevationDeg, 360.0f},
        {"4720", &SceneState::azimuthDeg, 720.0f},
        {"3999", &SceneState::elevationDeg, 999.0f},
        {"4000", &SceneState::azimuthDeg, 0.0f},
        {"3 45", &SceneState::elevationDeg, 45.0f},
        {"34 5", &SceneState::elevationDeg, 405.0f},
        {"3:00", &SceneState::elevationDeg, 1000.0f},
        {"4\x80"
         "00",
         &SceneState::azimuthDeg, -17600.0f},
        {std::string("3", 1), &SceneState::elevationDeg, -5328.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // No row expects 11 or 22, so a missing write shows, and so does a write to the wrong
        // angle.
        scene.elevationDeg = 11.0f;
        scene.azimuthDeg = 22.0f;
        SceneState expected = scene;
        expected.*c.angle = c.degrees;
        apply(c.bytes);
        EXPECT_TRUE(sameScene(scene, expected));
    }
}

TEST_F(CommandTest, KindsOutsideZeroToSixChangeNothing)
{
    // A displaced point in surface mode gives a stray mode change or SetValue something to alter.
    apply("0300");
    apply("6520");
    const SceneState before = scene;
    for (const std::string& bytes :
         {std::string("7999"), std::string("8000"), std::string("s052"), std::string("q000"),
          std::string("/999"),
          std::string("\xff"
                      "999"),
          std::string("\0\0\0\0", 4), std::string(":000"), std::string("Z999")}) {
        apply(bytes);
        EXPECT_TRUE(sameScene(scene, before)) << static_cast<int>(bytes[0]);
    }
    // 35 and 33 are the letters S and Q less 48; applyCommand must leave the scene alone for them
    // too.
    for (int kind : {-1, 7, -48, 35, 33, 1000}) {
        applyCommand({kind, 9, 9, 9});
        EXPECT_TRUE(sameScene(scene, before)) << kind;
    }
}

}  // namespace
