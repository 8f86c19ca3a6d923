// The clients predict the viewer with protocol/'s rules; these tests hold
// those predictions against the viewer's own control link, for every code.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "control/control_server.h"
#include "control/message_format.h"
#include "protocol/protocol.h"
#include "scene/scene_state.h"

namespace {

// Bytes gather here from every reply the viewer sends. captureReply appends rather than assigns,
// so a reply handed over in pieces still reads as one string.
std::string replies;

void captureReply(const char* bytes, int length)
{
    replies.append(bytes, static_cast<std::size_t>(length));
}

// Passes a message straight to the viewer's handler, with no socket between. The buffer starts
// zeroed and at most four bytes are copied, so a shorter message leaves NULs in the places it does
// not fill.
void deliver(const std::string& bytes)
{
    unsigned char buffer[MessageLength + 1] = {0, 0, 0, 0, 0};
    std::memcpy(buffer, bytes.data(), bytes.size() < 4 ? bytes.size() : 4);
    handleControlMessage(buffer);
}

// Clears what earlier messages left, so the result is the reply to this message alone. An empty
// string means the viewer stayed silent.
std::string ask(const std::string& bytes)
{
    replies.clear();
    deliver(bytes);
    return replies;
}

// The scene and the reply hook are globals that outlive a test. The fixture saves and replaces
// them before each test and puts them back afterwards, so no test sees the edits of another.
class ViewerAgreement : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = scene;
        resetSceneFully();
        replySender = captureReply;
    }
    void TearDown() override
    {
        replySender = sendReplyOnControlSocket;
        scene = saved;
    }
    SceneState saved;
};

// For each parameter, the mode and queries that make a set-value message
// edit it, the field it lands in, and whether a query reads it back.
struct Edited {
    int parameter;
    int mode;
    int queriesFirst;  // taper and bend: one query selects the centre
    // Points into the global scene, so it reads the current value after each message.
    float* field;
    const char* queryBack;  // null where the viewer never answers
};

// Sends each code as a real message, compares the stored field with the protocol's prediction,
// then queries the value and compares the reply text. An ASSERT that fails ends the whole test, so
// later codes and parameters are not tried.
TEST_F(ViewerAgreement, EveryCodeStoresAndReadsBackAsTheProtocolSays)
{
    // The net rows name the same coordinate twice: point 5, z is S052 (tens 0, units 5, coordinate
    // 2), and point 63, y is S631. The field and the query must stay in step.
    const Edited cases[] = {
        {ElevationParameter, ModeTaper, 0, &scene.elevationDeg, nullptr},
        {AzimuthParameter, ModeTaper, 0, &scene.azimuthDeg, nullptr},
        {TaperAmountParameter, ModeTaper, 0, &scene.amount, "S000"},
        {TaperCentreParameter, ModeTaper, 1, &scene.centre, "S000"},
        {TwistAngleParameter, ModeTwist, 0, &scene.amount, nullptr},
        {BendRateParameter, ModeBend, 0, &scene.amount, "S000"},
        {BendCentreParameter, ModeBend, 1, &scene.centre, "S000"},
        {SurfaceDisplacementParameter, ModeSurface, 0, &scene.surfaceCurrent[5].z, "S052"},
        {LatticeDisplacementParameter, ModeFfd, 0, &scene.latticeCurrent[63].y, "S631"},
    };
    for (const Edited& c : cases) {
        SCOPED_TRACE(protocolParameterName(c.parameter));
        for (int code = LowestValidCode; code <= HighestValidCode; ++code) {
            // Each code starts from a fresh mode change, which undoes the selection and the edit
            // left by the code before.
            deliver(protocolModeMessage(c.mode));
            const bool net = c.parameter == SurfaceDisplacementParameter ||
                             c.parameter == LatticeDisplacementParameter;
            if (net) {
                // On a net the query comes first because it selects the coordinate that the
                // set-value message then edits. Its reply is not needed here.
                ask(c.queryBack);
            }
            for (int i = 0; i < c.queriesFirst; ++i) {
                ask(protocolQueryMessage());
            }
            // Read before the edit: a net code is turned into a coordinate relative to this
            // resting value, and line by line the field is about to be overwritten.
            const float rest = net ? *c.field : 0.0f;
            int kind = SetValueKind;
            if (c.parameter == ElevationParameter) {
                kind = SetElevationKind;
            } else if (c.parameter == AzimuthParameter) {
                kind = SetAzimuthKind;
            }
            deliver(protocolCodedMessage(kind, code));
            const float expected =
                net ? protocolNetCoordinate(rest, code) : protocolValueOfCode(c.parameter, code);
            // The floats are compared exactly, with no tolerance, so the prediction has to come
            // out at the same value as the viewer's own arithmetic.
            ASSERT_EQ(*c.field, expected) << "code " << code;
            if (c.queryBack == nullptr) {
                continue;
            }
            // Taper and bend answer with the parameter the query selects:
            // switch away from the edited one, then back onto it.
            if (!net) {
                // For the taper centre, the first query selected the centre, this one moves to the
                // amount, and the query in the last assertion returns to the centre and reports
                // it.
                ask(protocolQueryMessage());
            }
            const int readBack =
                net ? protocolNetCode(rest, *c.field) : protocolCodeOfValue(c.parameter, *c.field);
            ASSERT_EQ(ask(c.queryBack), protocolReplyText(readBack)) << "code " << code;
        }
    }
}

// Disturbs the scene, resets it for a mode, and checks each field against either the protocol's
// reset value or the value it had before.
TEST_F(ViewerAgreement, AModeChangeResetsWhatTheProtocolSays)
{
    // The last three are not modes of the viewer; the two sides must agree on those as well.
    const int modes[] = {ModeTaper, ModeTwist, ModeBend, ModeSurface, ModeFfd, 5, 9, -48};
    for (const int mode : modes) {
        SCOPED_TRACE(mode);
        resetSceneFully();
        scene.solid = 1;
        scene.showTorus = 0;
        scene.showControls = 0;
        scene.elevationDeg = 30.0f;
        scene.azimuthDeg = 40.0f;
        scene.amount = 0.25f;
        scene.centre = -1.0f;
        scene.centreSelected = 1;
        scene.selPoint = 7;
        scene.selCoord = 2;
        scene.surfaceCurrent[3].y = 4.0f;
        scene.latticeCurrent[9].x = 4.0f;
        // Taken after the fields are disturbed, so a field that the reset leaves alone is expected
        // to keep its disturbed value, such as 0.25 for the amount.
        const SceneState before = scene;

        scene.mode = mode;
        resetForMode(mode);
        const ModeReset reset = protocolModeReset(mode);
        EXPECT_EQ(scene.amount, reset.clearsParameters ? reset.amount : before.amount);
        EXPECT_EQ(scene.centre, reset.clearsParameters ? reset.centre : before.centre);
        EXPECT_EQ(scene.surfaceCurrent[3].y,
                  reset.restsSurface ? scene.surfaceRest[3].y : before.surfaceCurrent[3].y);
        EXPECT_EQ(scene.latticeCurrent[9].x,
                  reset.restsLattice ? scene.latticeRest[9].x : before.latticeCurrent[9].x);
        EXPECT_EQ(scene.elevationDeg, reset.elevationDeg);
        EXPECT_EQ(scene.azimuthDeg, reset.azimuthDeg);
        EXPECT_EQ(scene.showControls, reset.showControls);
        EXPECT_EQ(scene.selPoint, reset.selPoint);
        EXPECT_EQ(scene.selCoord, reset.selCoord);
        EXPECT_EQ(scene.centreSelected, reset.centreSelected);
        // These two have no entry in the reset checks above: they must survive every mode tried
        // here.
        EXPECT_EQ(scene.solid, 1);
        EXPECT_EQ(scene.showTorus, 0);
    }
}

// Tries 12 bytes in each of three places, 1728 queries in each of six modes, and compares only
// whether a reply came, not what it said.
TEST_F(ViewerAgreement, TheViewerAnswersExactlyTheQueriesTheProtocolSaysItDoes)
{
    // Digits, a space, the NUL of a short read and bytes beyond the digits.
    const char bytes[] = {'0', '1', '3', '4', '5', '6', '9', ' ', '\0', ':', '\x80', 'S'};
    const int modes[] = {ModeTaper, ModeTwist, ModeBend, ModeSurface, ModeFfd, 7};
    for (const int mode : modes) {
        for (const char tens : bytes) {
            for (const char units : bytes) {
                for (const char coord : bytes) {
                    // Sent again for every query, since a query may move the selection.
                    deliver(protocolModeMessage(mode));
                    // Built from a list of characters, so a NUL among them stays in the message
                    // instead of ending it.
                    const std::string message = {static_cast<char>(StatusQueryByte), tens, units,
                                                 coord};
                    int point = 0;
                    int coordinate = 0;
                    // Skips the leading query byte, and reads the rest as unsigned so that '\x80'
                    // counts as 128 and not as a negative number.
                    protocolQuerySelection(reinterpret_cast<const unsigned char*>(message.data()) +
                                               1,
                                           &point, &coordinate);
                    const bool answered = !ask(message).empty();
                    ASSERT_EQ(answered, protocolQueryAnswered(mode, point, coordinate))
                        << "mode " << mode << " point " << point << " coord " << coordinate;
                }
            }
        }
    }
}

}  // namespace
