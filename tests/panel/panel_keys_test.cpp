// Every action of the panel has a key, and each key sends what its control
// sends.

#include <gtest/gtest.h>

#include <vector>

#include "tests/panel/panel_wire.h"
#include "tools/panel/panel_keys.h"

namespace {

TEST(PanelKeys, EveryActionHasAKey)
{
    struct Case {
        std::vector<int> keys;
        const char* bytes;
    };
    const Case cases[] = {
        {{'2'}, "0100"},
        {{'4', ']', ']', 'z'}, "0300S010S020S022"},
        {{'4', '[', 'y'}, "0300S150S151"},
        {{'4', KeyRight},
         "0300"
         "6500S000"},
        {{'5', KeyPageDown},
         "0400"
         "6489S000"},
        {{'w', 'o', 'c'}, "100020005000"},
        {{'e', KeyUp, 't', KeyPageUp},
         "3001S000S000"
         "4010S000S000"},
        {{'v', KeyLeft}, ""},  // the amount is at 0 already
        {{KeyRight}, "6001S000S000"},
        {{'a'}, "S000"},
        {{'3', 'a', KeyPageUp},
         "0200S000"
         "6509S000S000"},
        {{'q'}, ""},
        {{'q', 'n'}, ""},
        {{'q', 'y'}, "Q000"},
        // A new recording and real-time pauses send nothing.
        {{'r', 'l'}, ""},
        // Undo and redo of a mode change; the camera kept across it, or not.
        {{'4', KeyUndo, KeyRedo},
         "0300"
         "0000"
         "0300"},
        {{'e', KeyPageUp, '2'},
         "3010S000S000"
         "0100"
         "3010"},
        {{'k', 'e', KeyPageUp, '2'},
         "3010S000S000"
         "0100"},
        // The focused slider to rest, the view, the net.
        {{'e', KeyPageUp, KeyBackspace},
         "3010S000S000"
         "3000S000S000"},
        {{'e', KeyPageUp, 'h'},
         "3010S000S000"
         "3000"},
        {{'4', KeyPageUp, 'n'},
         "0300"
         "6509S000"
         "S000"
         "6499"},
    };
    for (const Case& test : cases) {
        Wire wire;
        readyWire(&wire);
        wire.sent.clear();
        for (int key : test.keys) {
            EXPECT_TRUE(handlePanelKey(&wire.state, key)) << key;
            advance(&wire, 50);
        }
        EXPECT_EQ(wire.sent, test.bytes) << test.bytes;
    }
}

}  // namespace
