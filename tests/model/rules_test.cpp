/*
 * Checks how a configuration resolves to the rules in force for one profile and one button. Each
 * row builds a Config from nested maps, asks it for the rules and compares the whole resulting
 * map. The rows show the layering: rules under "*" form the base, the named profile then overrides
 * them one trigger at a time, and native actions drop out of the result. Rows are independent,
 * sharing just two constant actions.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "model/config.hpp"

namespace vostrel {
namespace {

using Rules = std::map<Trigger, Action>;

// Two different actions let a row tell which profile or trigger a result came from; with a single
// one, an override would look the same as the global rule.
const Action sequence = Action::keys({{50, Chord::command, "⌘`"}, {96, 0, "F5"}});
const Action back = Action::preset("Back");

// Outer keys are profile identifiers and inner keys are "button/trigger text", such as "3/Long
// press". The inner keys are stored unparsed, so rows can also supply spellings that must not
// match.
Config withProfiles(std::map<std::string, std::map<std::string, Action>> rules) {
    Config config;
    // Leaves only the profiles a row lists. Rows without "*" depend on this, because a global
    // profile already present in a new Config could add rules to their results.
    config.profiles.clear();
    for (auto& [key, profileRules] : rules) {
        config.profiles[key] = Profile{key == "*" ? "All Applications" : key, profileRules};
    }
    return config;
}

// The profile may be "*" itself or a key absent from the config, in which case only global rules
// can apply. An empty expected map means that no trigger has a rule.
struct RulesCase {
    const char* what;
    Config config;
    std::string profile;
    std::int64_t button;
    Rules expected;
};

class ConfigRules : public ::testing::TestWithParam<RulesCase> {};

TEST_P(ConfigRules, ResolvesTriggerByTrigger) {
    const RulesCase& c = GetParam();
    // Map equality fails on surplus triggers as well as missing ones. The description is streamed
    // here because its spaces rule it out as a test name.
    EXPECT_EQ(c.config.rules(c.profile, c.button), c.expected) << c.what;
}

// Native removes a trigger, whereas disabled stays in the map as a rule. For button 5, a global
// click and an application hold merge into two entries; for button 6, a native "Drag down" hides
// the global one and leaves "Drag right". Buttons 0 and -1 give nothing even when a key names
// them. Keys must match exactly: for button 4, "04/Single click", "40/Single click" and "4/single
// click" are all ignored.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRules,
    ::testing::Values(
        RulesCase{"the primary button never has rules",
                  withProfiles({{"*", {{"0/Single click", back}}}}),
                  "*",
                  0,
                  {}},
        RulesCase{"negative buttons never have rules",
                  withProfiles({{"*", {{"-1/Single click", back}}}}),
                  "*",
                  -1,
                  {}},
        RulesCase{"global rules apply to every application",
                  withProfiles({{"*", {{"3/Long press", sequence}}}}),
                  "com.apple.Safari",
                  3,
                  {{Trigger::long_, sequence}}},
        RulesCase{"native in an application shadows the global rule",
                  withProfiles({{"*", {{"3/Long press", sequence}}},
                                {"com.apple.Safari", {{"3/Long press", Action::native()}}}}),
                  "com.apple.Safari",
                  3,
                  {}},
        RulesCase{"another application keeps the global rule",
                  withProfiles({{"*", {{"3/Long press", sequence}}},
                                {"com.apple.Safari", {{"3/Long press", Action::native()}}}}),
                  "com.apple.Mail",
                  3,
                  {{Trigger::long_, sequence}}},
        RulesCase{"an application adds to the global rules trigger by trigger",
                  withProfiles({{"*", {{"5/Single click", back}}},
                                {"com.apple.Safari", {{"5/Click and hold", Action::disabled()}}}}),
                  "com.apple.Safari",
                  5,
                  {{Trigger::click, back}, {Trigger::hold, Action::disabled()}}},
        RulesCase{"an application rule replaces the global one",
                  withProfiles({{"*", {{"4/Single click", back}}},
                                {"com.apple.Safari", {{"4/Single click", sequence}}}}),
                  "com.apple.Safari",
                  4,
                  {{Trigger::click, sequence}}},
        RulesCase{"native in the global profile is no rule",
                  withProfiles({{"*", {{"4/Single click", Action::native()}}}}),
                  "*",
                  4,
                  {}},
        RulesCase{"disabled takes the button over",
                  withProfiles({{"*", {{"4/Double click", Action::disabled()}}}}),
                  "*",
                  4,
                  {{Trigger::double_, Action::disabled()}}},
        RulesCase{"an unknown profile and no global profile",
                  withProfiles({{"com.apple.Safari", {{"4/Single click", back}}}}),
                  "org.x",
                  4,
                  {}},
        RulesCase{"an application profile without a global one",
                  withProfiles({{"com.apple.Safari", {{"4/Single click", back}}}}),
                  "com.apple.Safari",
                  4,
                  {{Trigger::click, back}}},
        RulesCase{"trigger text differing in case never matches",
                  withProfiles({{"*", {{"4/single click", back}}}}),
                  "*",
                  4,
                  {}},
        RulesCase{"a leading zero never matches",
                  withProfiles({{"*", {{"04/Single click", back}}}}),
                  "*",
                  4,
                  {}},
        RulesCase{"other buttons' rules stay out",
                  withProfiles({{"*", {{"3/Single click", back}, {"40/Single click", back}}}}),
                  "*",
                  4,
                  {}},
        RulesCase{"all four triggers",
                  withProfiles({{"*",
                                 {{"6/Single click", back},
                                  {"6/Double click", sequence},
                                  {"6/Long press", Action::disabled()},
                                  {"6/Click and hold", back}}}}),
                  "*",
                  6,
                  {{Trigger::click, back},
                   {Trigger::double_, sequence},
                   {Trigger::long_, Action::disabled()},
                   {Trigger::hold, back}}},
        // Drags resolve like the taps: one takes the button over.
        RulesCase{"drag rules take the button over",
                  withProfiles({{"*", {{"6/Drag up", back}, {"6/Drag left", Action::click(2)}}}}),
                  "*",
                  6,
                  {{Trigger::dragUp, back}, {Trigger::dragLeft, Action::click(2)}}},
        RulesCase{"a drag beside a tap",
                  withProfiles({{"*", {{"6/Drag up", back}, {"6/Single click", back}}}}),
                  "*",
                  6,
                  {{Trigger::click, back}, {Trigger::dragUp, back}}},
        RulesCase{"an application's native drag hides the global one only",
                  withProfiles({{"*", {{"6/Drag down", back}, {"6/Drag right", back}}},
                                {"org.example.app", {{"6/Drag down", Action::native()}}}}),
                  "org.example.app",
                  6,
                  {{Trigger::dragRight, back}}}));

}  // namespace
}  // namespace vostrel
