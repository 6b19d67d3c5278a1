/*
 * Pins the texts that stand for triggers, in both directions, and the rule keys built from them. A
 * table of texts drives the parsing test, while the plain tests walk allTriggers and tapTriggers
 * by index, so the order of those arrays is held fixed as well as the spelling of their texts.
 */
#include "model/trigger.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vostrel {
namespace {

struct TriggerText {
    const char* text;
    // Empty means the text must be refused, so one comparison of optionals covers both outcomes.
    std::optional<Trigger> trigger;
};

class TriggerFromText : public ::testing::TestWithParam<TriggerText> {};

TEST_P(TriggerFromText, AcceptsExactlyTheRawValues) {
    EXPECT_EQ(triggerFrom(GetParam().text), GetParam().trigger) << GetParam().text;
}

// Most refused texts are one step from a valid one: a changed case, a space at either end, or a
// missing direction. A parser that trimmed or folded case would fail here.
INSTANTIATE_TEST_SUITE_P(Texts, TriggerFromText,
                         ::testing::Values(TriggerText{"Single click", Trigger::click},
                                           TriggerText{"Double click", Trigger::double_},
                                           TriggerText{"Long press", Trigger::long_},
                                           TriggerText{"Click and hold", Trigger::hold},
                                           TriggerText{"long press", std::nullopt},
                                           TriggerText{"Long press ", std::nullopt},
                                           TriggerText{" Long press", std::nullopt},
                                           TriggerText{"LONG PRESS", std::nullopt},
                                           TriggerText{"", std::nullopt},
                                           TriggerText{"Move left", std::nullopt},
                                           TriggerText{"Drag up", Trigger::dragUp},
                                           TriggerText{"Drag right", Trigger::dragRight},
                                           TriggerText{"drag up", std::nullopt},
                                           TriggerText{"Drag", std::nullopt}));

TEST(Trigger, AllCasesInDeclaredOrderRoundTripTheirRawValues) {
    const std::array<const char*, 8> expected{"Single click", "Double click", "Long press",
                                              "Click and hold", "Drag up",      "Drag down",
                                              "Drag left",    "Drag right"};
    // Must stop the test on a mismatch, since the loop indexes expected by the length of
    // allTriggers and a ninth trigger would read past its end.
    ASSERT_EQ(allTriggers.size(), expected.size());
    for (std::size_t i = 0; i < allTriggers.size(); ++i) {
        EXPECT_EQ(rawValue(allTriggers[i]), expected[i]);
        EXPECT_EQ(triggerFrom(rawValue(allTriggers[i])), allTriggers[i]);
    }
}

TEST(Trigger, RuleKeyIsTheDecimalButtonSlashAndRawValue) {
    EXPECT_EQ(ruleKey(4, Trigger::click), "4/Single click");
    EXPECT_EQ(ruleKey(3, Trigger::long_), "3/Long press");
    // A button of several digits shows that the number is written out in full and not as a single
    // character.
    EXPECT_EQ(ruleKey(255, Trigger::hold), "255/Click and hold");
    EXPECT_EQ(ruleKey(10, Trigger::double_), "10/Double click");
    EXPECT_EQ(ruleKey(4, Trigger::dragLeft), "4/Drag left");
}

TEST(Trigger, TheTapsAreTheFirstFour) {
    ASSERT_EQ(tapTriggers.size(), 4u);
    for (std::size_t i = 0; i < tapTriggers.size(); ++i) EXPECT_EQ(tapTriggers[i], allTriggers[i]);
}

}  // namespace
}  // namespace vostrel
