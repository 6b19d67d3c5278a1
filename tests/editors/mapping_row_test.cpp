/*
 * Checks the rules that decide what a mapping row shows and what saving it stores, with no view
 * involved. mappingState takes a configuration, profile, button and trigger and yields the row's
 * title, tooltip, accessible label and whether it inherits; savedMapping returns the configuration
 * that results from a save. Each test starts from withApp, a default configuration plus one
 * application profile, and most add rules with setRule before comparing.
 */
#include <gtest/gtest.h>

#include "app/ui/editors/mapping_row.hpp"
#include "model/presets.hpp"

namespace vostrel {
namespace {

const std::string app = "org.example.Editor";

Config withApp() {
    Config config;
    config.profiles.emplace(app, Profile{"Editor", {}});
    return config;
}

// Replaces a rule already stored under the same button and trigger. The profile must exist, since
// at() throws otherwise; "*" is the global one and comes with a default Config.
void setRule(Config& config, const std::string& profile, std::int64_t button, Trigger trigger,
             Action action) {
    config.profiles.at(profile).rules.insert_or_assign(ruleKey(button, trigger), std::move(action));
}

// The names hold Mac symbols, while a row shows the same chords as Super+K → Ctrl+L.
Action twoChords() {
    return Action::keys({Chord{40, Chord::command, "⌘K"}, Chord{37, Chord::control, "⌃L"}});
}

TEST(MappingRow, GlobalRowsNeverInherit) {
    Config config = withApp();
    setRule(config, "*", 3, Trigger::long_, twoChords());
    for (const Trigger trigger : allTriggers) {
        const MappingState state = mappingState(config, "*", 3, trigger);
        EXPECT_FALSE(state.inherit) << rawValue(trigger);
        // rfind from position 0 matches only at the start, so npos means the tooltip lacks this
        // prefix.
        EXPECT_EQ(state.tooltip.rfind("Global · ", 0), std::string::npos) << rawValue(trigger);
    }
}

TEST(MappingRow, ApplicationInheritingAGlobalKeysActionShowsItAsGlobal) {
    Config config = withApp();
    setRule(config, "*", 3, Trigger::long_, twoChords());
    const MappingState state = mappingState(config, app, 3, Trigger::long_);
    EXPECT_TRUE(state.inherit);
    // own stays empty while shown carries the global action, which keeps what is displayed apart
    // from what the profile stores.
    EXPECT_FALSE(state.own);
    EXPECT_EQ(state.shown, twoChords());
    EXPECT_EQ(state.title, "Super+K → Ctrl+L");
    EXPECT_EQ(state.tooltip, "Global · Super+K → Ctrl+L");
    EXPECT_EQ(state.accessibleLabel, "Long press, Super+K → Ctrl+L");
}

TEST(MappingRow, OwnRuleIsShownWithoutTheGlobalMarker) {
    Config config = withApp();
    setRule(config, "*", 3, Trigger::click, Action::preset("Back"));
    setRule(config, app, 3, Trigger::click, Action::preset("Next desktop"));
    const MappingState state = mappingState(config, app, 3, Trigger::click);
    EXPECT_FALSE(state.inherit);
    EXPECT_EQ(state.title, "Next Workspace");
    EXPECT_EQ(state.tooltip, "Next Workspace");
}

TEST(MappingRow, UntouchedClickIsOriginalAndUnassigned) {
    const MappingState state = mappingState(withApp(), app, 3, Trigger::click);
    EXPECT_TRUE(state.inherit);
    EXPECT_EQ(state.title, "Original");
    EXPECT_EQ(state.tooltip, "Global · Unassigned");
    EXPECT_EQ(state.accessibleLabel, "Single click, Unassigned");
}

// A rule on the button's double click, even one in the global profile, turns its unset click from
// Original to None in the application too.
TEST(MappingRow, ClickOfARemappedButtonIsNone) {
    Config config = withApp();
    setRule(config, "*", 3, Trigger::double_, Action::preset("Copy"));
    EXPECT_EQ(mappingState(config, app, 3, Trigger::click).title, "None");
    EXPECT_EQ(mappingState(config, "*", 3, Trigger::click).title, "None");
    // Another button's mapping does not count.
    EXPECT_EQ(mappingState(config, app, 4, Trigger::click).title, "Original");
}

TEST(MappingRow, OtherTriggersWithoutRuleAreNone) {
    for (const Trigger trigger : {Trigger::double_, Trigger::long_, Trigger::hold})
        EXPECT_EQ(mappingState(withApp(), "*", 3, trigger).title, "None") << rawValue(trigger);
}

TEST(MappingRow, NativeRuleDoesNotCountAsRemapped) {
    Config config = withApp();
    setRule(config, app, 3, Trigger::double_, Action::native());
    EXPECT_EQ(mappingState(config, app, 3, Trigger::click).title, "Original");
    // The native rule itself is shown by its title.
    EXPECT_EQ(mappingState(config, app, 3, Trigger::double_).title, "Original");
    // A native rule is still the profile's own, though it does not make the click count as
    // remapped.
    EXPECT_FALSE(mappingState(config, app, 3, Trigger::double_).inherit);
}

TEST(MappingRow, DisabledCountsAsRemapped) {
    Config config = withApp();
    setRule(config, "*", 5, Trigger::hold, Action::disabled());
    EXPECT_EQ(mappingState(config, app, 5, Trigger::click).title, "None");
    EXPECT_EQ(mappingState(config, app, 5, Trigger::hold).title, "Disabled");
}

TEST(MappingRow, SavingSetsTheRuleInTheEditedProfileOnly) {
    const Config saved = savedMapping(withApp(), app, 4, Trigger::long_, Action::preset("Copy"));
    EXPECT_EQ(saved.profiles.at(app).rules.at("4/Long press"), Action::preset("Copy"));
    EXPECT_TRUE(saved.profiles.at("*").rules.empty());
}

TEST(MappingRow, SavingNoneRemovesTheRuleAndFallsBackToGlobal) {
    Config config = withApp();
    setRule(config, "*", 3, Trigger::click, Action::preset("Back"));
    setRule(config, app, 3, Trigger::click, Action::disabled());
    setRule(config, app, 3, Trigger::hold, Action::preset("Copy"));
    // No action means erase the rule: the click goes from Disabled back to the global Back, and
    // the hold rule beside it stays.
    const Config saved = savedMapping(config, app, 3, Trigger::click, std::nullopt);
    EXPECT_EQ(saved.profiles.at(app).rules.count("3/Single click"), 0u);
    EXPECT_EQ(saved.profiles.at(app).rules.count("3/Click and hold"), 1u);
    const MappingState state = mappingState(saved, app, 3, Trigger::click);
    EXPECT_TRUE(state.inherit);
    EXPECT_EQ(state.title, "Back");
    EXPECT_EQ(state.tooltip, "Global · Back");
}

// An unknown profile is not created, so a save for one deleted in the meantime cannot bring it
// back.
TEST(MappingRow, SavingIntoAMissingProfileChangesNothing) {
    const Config config = withApp();
    EXPECT_EQ(savedMapping(config, "org.example.Gone", 3, Trigger::click, Action::disabled()),
              config);
}

}  // namespace
}  // namespace vostrel
