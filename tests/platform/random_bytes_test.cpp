// The system's random source: every byte asked for is filled, and two draws
// differ (a source that gave zeros, or the same bytes twice, would make every
// session's key the same). The Windows build runs it under wine.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/random_bytes.h"

namespace {

TEST(RandomBytes, EachDrawIsFilledAndNewByTheSystemsSource)
{
    std::array<unsigned char, 64> first{};
    std::array<unsigned char, 64> second{};
    std::string why;
    ASSERT_TRUE(randomBytes(first.data(), first.size(), &why)) << why;
    ASSERT_TRUE(randomBytes(second.data(), second.size(), &why)) << why;
    EXPECT_NE(first, second);
    // 64 bytes that are all zero, or all one value, come from no working source.
    int distinct = 0;
    std::array<bool, 256> seen{};
    for (unsigned char byte : first) {
        distinct += seen[byte] ? 0 : 1;
        seen[byte] = true;
    }
    EXPECT_GT(distinct, 16);
    // A count of nothing is no failure.
    EXPECT_TRUE(randomBytes(first.data(), 0, &why)) << why;
}

}  // namespace
