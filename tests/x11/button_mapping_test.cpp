/*
 * Checks the mapping between X button numbers and system button numbers in both directions.
 * Buttons 1, 2 and 3 become 0, 2 and 1, and from 8 on the system number is five less, so 255
 * becomes 250. The X numbers 0, 4 to 7 and 256 have none.
 */
#include "platform/x11/button_mapping.hpp"

#include <gtest/gtest.h>

namespace vostrel::x11 {
namespace {

struct ButtonCase {
    std::uint32_t x;
    std::optional<std::int64_t> system;
};

class ButtonNumbers : public ::testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonNumbers, MapsXButtonsToSystemNumbers) {
    const auto& c = GetParam();
    EXPECT_EQ(systemButton(c.x), c.system);
    // Only a mapped button has a way back, which must lead to the same X number.
    if (c.system) {
        EXPECT_EQ(xButton(*c.system), c.x);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ButtonNumbers,
                         ::testing::Values(ButtonCase{1, 0}, ButtonCase{3, 1}, ButtonCase{2, 2},
                                           ButtonCase{8, 3}, ButtonCase{9, 4}, ButtonCase{10, 5},
                                           ButtonCase{11, 6}, ButtonCase{255, 250},
                                           ButtonCase{4, std::nullopt}, ButtonCase{5, std::nullopt},
                                           ButtonCase{6, std::nullopt}, ButtonCase{7, std::nullopt},
                                           ButtonCase{0, std::nullopt},
                                           ButtonCase{256, std::nullopt}));

TEST(ButtonNumbers, SystemNumbersWithoutAnXButton) {
    EXPECT_EQ(xButton(-1), std::nullopt);
    // Five more would be 256, one past the last X button.
    EXPECT_EQ(xButton(251), std::nullopt);
}

}  // namespace
}  // namespace vostrel::x11
