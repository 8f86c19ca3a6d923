// What each control of the panel sends, the switching between amount and
// centre, and how a reply moves what the panel shows.

#include <gtest/gtest.h>

#include "tests/panel/panel_wire.h"
#include "tools/panel/panel_controls.h"
#include "tools/panel/panel_model.h"

namespace {

TEST(PanelControls, EachControlSendsItsMessage)
{
    struct Case {
        const char* what;
        void (*act)(PanelState*);
        const char* bytes;
    };
    const Case cases[] = {
        {"mode twist", [](PanelState* s) { chooseMode(s, ModeTwist); }, "0100"},
        {"taper again resets", [](PanelState* s) { chooseMode(s, ModeTaper); }, "0000"},
        {"free-form", [](PanelState* s) { chooseMode(s, ModeFfd); }, "0400"},
        {"no mode 5", [](PanelState* s) { chooseMode(s, 5); }, ""},
        {"solid", toggleSolid, "1000"},
        {"object", toggleObject, "2000"},
        {"overlay", toggleControls, "5000"},
        // The camera too is confirmed by the two queries in the taper mode.
        {"elevation", [](PanelState* s) { setElevation(s, 45); }, "3045S000S000"},
        {"turn", [](PanelState* s) { setAzimuth(s, 999); }, "4999S000S000"},
        {"turn clamps", [](PanelState* s) { setAzimuth(s, 1200); }, "4999S000S000"},
        {"the same code again", [](PanelState* s) { setAzimuth(s, 0); }, ""},
        // Taper, amount edited: a value, then the two queries that confirm it.
        {"taper amount", [](PanelState* s) { setParameter(s, 0, 600); }, "6600S000S000"},
        {"no points in taper", [](PanelState* s) { selectPoint(s, 5, 2); }, ""},
        {"quit", quitViewer, "Q000"},
    };
    for (const Case& test : cases) {
        Wire wire;
        readyWire(&wire);
        EXPECT_EQ(sentAfter(&wire, test.act), test.bytes) << test.what;
    }
}

TEST(PanelControls, AmountAndCentreAreSwitchedByTheQueryAndTheReplySetsTheSlider)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeBend);
    setParameter(&wire.state, 0, 250);
    advance(&wire, 100);
    wire.sent.clear();
    // The centre while the rate is edited: a query first, whose reply (the
    // centre the viewer holds) moves the slider; then the value.
    wire.replies = {"300", "249", "800"};
    setParameter(&wire.state, 1, 800);
    EXPECT_EQ(parameterCode(wire.state, 1), 800);
    advance(&wire, 100);
    EXPECT_EQ(wire.sent, "S0006800S000S000");
    EXPECT_EQ(editedParameter(wire.state), 1);
    // The confirming queries read 249 for the rate set with 250 (replies
    // truncate): the panel keeps what it set.
    EXPECT_EQ(parameterCode(wire.state, 0), 250);
    EXPECT_EQ(parameterCode(wire.state, 1), 800);

    // A switch by itself: the reply is the rate's code as the viewer holds it.
    wire.sent.clear();
    wire.replies = {"100"};
    switchParameter(&wire.state);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "S000");
    EXPECT_EQ(editedParameter(wire.state), 0);
    EXPECT_EQ(parameterCode(wire.state, 0), 100);
}

TEST(PanelControls, SelectingAPointShowsTheViewersDisplacement)
{
    Wire wire;
    readyWire(&wire);
    chooseMode(&wire.state, ModeSurface);
    advance(&wire, 50);
    wire.sent.clear();
    wire.replies = {"700"};
    selectPoint(&wire.state, 5, 2);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "S052");
    EXPECT_EQ(displacementCode(wire.state), 700);
    // A value is followed by a query of the same point, which changes nothing
    // and shows when the viewer has read it.
    wire.sent.clear();
    wire.replies = {"519"};
    setDisplacement(&wire.state, 520);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "6520S052");
    EXPECT_EQ(displacementCode(wire.state), 520);
    // Points outside the net are not offered.
    wire.sent.clear();
    selectPoint(&wire.state, 16, 0);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "");
    // The free-form lattice has 64.
    chooseMode(&wire.state, ModeFfd);
    selectPoint(&wire.state, 63, 2);
    advance(&wire, 50);
    EXPECT_EQ(wire.sent, "0400S632");
    EXPECT_EQ(displacementCode(wire.state), 499);
}

}  // namespace
