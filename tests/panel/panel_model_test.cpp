// The values the panel shows for the codes, as the viewer makes them.

#include <gtest/gtest.h>

#include "tools/panel/panel_model.h"

namespace {

TEST(PanelNumbers, CodesAreShownAsTheValuesTheViewerMakesOfThem)
{
    EXPECT_NEAR(parameterValue(ModeTaper, 0, 500), 0.5005, 1e-4);
    EXPECT_NEAR(parameterValue(ModeTaper, 1, 0), -2.0, 1e-9);
    EXPECT_NEAR(parameterValue(ModeBend, 1, 999), 2.0, 1e-6);
    EXPECT_NEAR(parameterValue(ModeBend, 0, 999), 0.5, 1e-6);
    EXPECT_NEAR(parameterValue(ModeTwist, 0, 999), 90.0, 1e-3);
    // The coordinate as the viewer stores it, in single precision.
    EXPECT_FLOAT_EQ(static_cast<float>(displacementValue(0)), -4.99f);
    EXPECT_FLOAT_EQ(static_cast<float>(displacementValue(999)), 5.0f);
    EXPECT_EQ(reconcileCode(520, 519), 520);
    EXPECT_EQ(reconcileCode(520, 520), 520);
    EXPECT_EQ(reconcileCode(520, 518), 518);
    EXPECT_EQ(reconcileCode(0, 999), 999);
}

}  // namespace
