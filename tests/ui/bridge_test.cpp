/*
 * Checks the tray's status text, and the lists, setters and confirmations of AppBridge on a fake
 * program. Some bridge tests copy the configuration out of the settings, change the copy, assign
 * it with setConfig and read the result back through the bridge. Others call a setter or confirm()
 * and check the configuration, the journal of what the program did, or both. Where the journal is
 * checked, take() empties it first, so that the entries looked at come from the call under test
 * alone.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "app/ui/app_bridge.hpp"
#include "app/ui/tray_status.hpp"
#include "fake_program.hpp"

namespace vostrel::testing {
namespace {

using Access = EngineSupervisor::AccessState;

// One row of the status table: the inputs of trayStatus and the text they must give. The name
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct StatusCase {
    const char* name;
    bool setup;
    Access access;
    bool detecting;
    bool enabled;
    const char* active;
    const char* expected;
};

class TrayStatusRule : public ::testing::TestWithParam<StatusCase> {};

// The configuration holds a Firefox profile in every case, so a row reaches that name just by
// giving its key as the active one.
TEST_P(TrayStatusRule, FirstRuleThatApplies) {
    const StatusCase& c = GetParam();
    Config config;
    config.setup = c.setup;
    config.enabled = c.enabled;
    config.profiles["org.mozilla.firefox"] = Profile{"Firefox", {}};
    EXPECT_EQ(trayStatus(config, c.access, c.detecting, QString::fromUtf8(c.active)).toStdString(),
              c.expected);
}

// Each row also sets conditions that a later rule would report, which pins the order of the rules.
// "SetupFirst" is offline and detecting as well, yet setup wins; "Offline" is still detecting and
// not enabled; "Paused" has an active Firefox profile whose name must not show. "UnknownKey" names
// a profile that does not exist and falls back to the global text.
INSTANTIATE_TEST_SUITE_P(
    Table, TrayStatusRule,
    ::testing::Values(
        StatusCase{"SetupFirst", false, Access::offline, true, false, "*", "Setup incomplete"},
        StatusCase{"Offline", true, Access::offline, true, false, "*", "Vostrel Mouse unavailable"},
        StatusCase{"Denied", true, Access::denied, false, true, "*",
                   "Vostrel Mouse has no input access"},
        StatusCase{"Unavailable", true, Access::unavailable, false, true, "*",
                   "Input access granted · Mouse listener unavailable"},
        StatusCase{"Detecting", true, Access::active, true, false, "*", "Detecting buttons"},
        StatusCase{"Paused", true, Access::active, false, false, "org.mozilla.firefox", "Paused"},
        StatusCase{"Profile", true, Access::active, false, true, "org.mozilla.firefox", "Firefox"},
        StatusCase{"Global", true, Access::active, false, true, "*", "All Applications"},
        StatusCase{"UnknownKey", true, Access::active, false, true, "org.example.gone",
                   "All Applications"}),
    [](const auto& info) { return std::string(info.param.name); });

class BridgeTest : public ::testing::Test {
protected:
    explicit BridgeTest() : app(*program.controller) {}

    // Searches the sections the bridge lists at this moment, so a test sees the effect of its last
    // setConfig or setEditing. A button without a section gives an empty map, and triggers() then
    // gives an empty list.
    QVariantMap section(int button) const {
        for (const auto& entry : app.mappingSections()) {
            const QVariantMap map = entry.toMap();
            if (map.value("button").toInt() == button) return map;
        }
        return {};
    }
    QStringList triggers(int button) const {
        return section(button).value("triggers").toStringList();
    }

    // The program has to be declared before the bridge: members are built in this order and
    // destroyed in reverse, and the bridge is constructed from the program's controller.
    FakeProgram program{FakeProgram::setUp()};
    AppBridge app;
};

TEST_F(BridgeTest, SingleClickRowAlwaysOthersOnlyWhenTheyDoSomething) {
    // This is a copy, so the edits below change nothing until setConfig assigns it.
    Config config = program.controller->settings().config();
    config.profiles.at("*").rules["4/Double click"] = Action::preset("Copy");
    config.profiles.at("*").rules["3/Long press"] = Action::native();
    program.controller->settings().setConfig(config);

    EXPECT_EQ(triggers(4), QStringList({"Single click", "Double click"}));
    // A native rule is not a mapping: no row for it.
    EXPECT_EQ(triggers(3), QStringList({"Single click"}));
    // Buttons are numbered from 0 in the rules and from 1 in the names shown, so 4 reads "Button
    // 5".
    EXPECT_EQ(section(4).value("name").toString(), "Button 5");
    // The primary button has no section.
    EXPECT_TRUE(section(0).isEmpty());
    EXPECT_FALSE(section(1).isEmpty());
}

// The application's profile is laid over the global one. While the global profile is edited, the
// Firefox rule for button 4 stays out of the list; once Firefox is edited, its "Click and hold"
// joins the inherited "Long press". A disabled action counts as a mapping and gets its row, unlike
// a native one.
TEST_F(BridgeTest, SectionsFollowTheEditedProfileWithGlobalFallback) {
    Config config = program.controller->settings().config();
    config.profiles.at("*").rules["4/Long press"] = Action::preset("Copy");
    config.profiles["org.mozilla.firefox"] =
        Profile{"Firefox", {{"4/Click and hold", Action::disabled()}}};
    program.controller->settings().setConfig(config);
    EXPECT_EQ(triggers(4), QStringList({"Single click", "Long press"}));
    program.controller->window().setEditing("org.mozilla.firefox");
    EXPECT_EQ(triggers(4), QStringList({"Single click", "Long press", "Click and hold"}));
}

TEST_F(BridgeTest, MappedDragsAreListedUnderTheTaps) {
    Config config = program.controller->settings().config();
    // "Drag right" is added before "Drag up", but the rows must come out in the order of the
    // bridge's triggers(), with up ahead of right and the long press ahead of both.
    config.profiles.at("*").rules["4/Drag right"] = Action::preset("Forward");
    config.profiles.at("*").rules["4/Drag up"] = Action::preset("Copy");
    config.profiles.at("*").rules["4/Long press"] = Action::preset("Paste");
    config.profiles.at("*").rules["3/Drag down"] = Action::preset("Copy");
    config.profiles["org.mozilla.firefox"] =
        Profile{"Firefox", {{"3/Drag down", Action::native()}, {"3/Drag left", Action::disabled()}}};
    program.controller->settings().setConfig(config);
    EXPECT_EQ(triggers(4),
              QStringList({"Single click", "Long press", "Drag up", "Drag right"}));
    EXPECT_EQ(triggers(3), QStringList({"Single click", "Drag down"}));
    // The application's native drag hides the global one; its disabled one is a mapping.
    program.controller->window().setEditing("org.mozilla.firefox");
    EXPECT_EQ(triggers(3), QStringList({"Single click", "Drag left"}));
    // Firefox has no rules for button 4, so the global rows show unchanged.
    EXPECT_EQ(triggers(4),
              QStringList({"Single click", "Long press", "Drag up", "Drag right"}));
}

// The rows of a section follow this same order, so a change here moves the rows expected in the
// tests above.
TEST_F(BridgeTest, TheMousePageHasARowForEachTapThenEachDrag) {
    EXPECT_EQ(app.triggers(),
              QStringList({"Single click", "Double click", "Long press", "Click and hold",
                           "Drag up", "Drag down", "Drag left", "Drag right"}));
}

// A rule is enough to make a button known: button 9 gets a section and also a place in the
// choices, after the others.
TEST_F(BridgeTest, ButtonsFromRulesGetSections) {
    Config config = program.controller->settings().config();
    config.profiles.at("*").rules["9/Single click"] = Action::preset("Copy");
    program.controller->settings().setConfig(config);
    EXPECT_EQ(section(9).value("name").toString(), "Button 10");
    const QVariantList choices = app.buttonChoices();
    ASSERT_FALSE(choices.isEmpty());
    EXPECT_EQ(choices.front().toMap().value("name").toString(), "Primary click");
    EXPECT_EQ(choices.back().toMap().value("button").toInt(), 9);
}

// Both setters get the same input but have their own ranges: 0.1 is raised to 0.2 for the duration
// and 0.15 for the interval, and 5.0 is lowered to 2.0 and 0.7. Within the ranges the value goes
// to the nearest hundredth, so 0.554999 becomes 0.55 and 0.333 becomes 0.33.
TEST_F(BridgeTest, TimingStaysOnItsStepsAndInItsRanges) {
    struct Case {
        double in, duration, interval;
    };
    for (const Case c : {Case{0.554999, 0.55, 0.55}, Case{0.1, 0.2, 0.15}, Case{5.0, 2.0, 0.7},
                         Case{0.333, 0.33, 0.33}}) {
        app.setDuration(c.in);
        app.setInterval(c.in);
        EXPECT_DOUBLE_EQ(program.controller->settings().config().duration, c.duration) << c.in;
        EXPECT_DOUBLE_EQ(program.controller->settings().config().interval, c.interval) << c.in;
        EXPECT_TRUE(program.controller->settings().config().valid());
    }
}

// The distance is rounded to a whole number, with 72.5 going up to 73, and kept from 10 to 150.
// The value 1e300 fits no 64-bit integer, so it must be limited before it is converted, and a NaN,
// which compares false with every bound, has to end at 10.
TEST_F(BridgeTest, DistanceStaysWholeAndInItsRange) {
    struct Case {
        double in;
        std::int64_t distance;
    };
    for (const Case c : {Case{40.4, 40}, Case{72.5, 73}, Case{3, 10}, Case{-20, 10},
                         Case{150.2, 150}, Case{1e300, 150},
                         Case{std::numeric_limits<double>::quiet_NaN(), 10}}) {
        app.setDistance(c.in);
        EXPECT_EQ(program.controller->settings().config().distance, c.distance) << c.in;
        EXPECT_EQ(app.distance(), c.distance) << c.in;
        EXPECT_TRUE(program.controller->settings().config().valid());
    }
    // Drops the entries the loop above has made, so that the count below is for one edit.
    program.journal.take();
    app.setDistance(90);
    const auto entries = program.journal.take();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "save settings"), 1);
}

// One setter call must save once and apply the dock setting once; a second assignment inside the
// setter would show up as a count of 2.
TEST_F(BridgeTest, EachEditIsOneSavedAssignment) {
    program.journal.take();
    app.setDock(false);
    EXPECT_FALSE(program.controller->settings().config().dock);
    const auto entries = program.journal.take();
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "save settings"), 1);
    EXPECT_EQ(std::count(entries.begin(), entries.end(), "dock accessory"), 1);
}

TEST_F(BridgeTest, AnEmptyConfirmationDoesNothing) {
    program.journal.take();
    app.confirm(AppBridge::Command::None);
    EXPECT_TRUE(program.journal.take().empty());
}

// No other profile has been chosen for editing, so the command meets the global one, which must
// survive without a save.
TEST_F(BridgeTest, DeletingTheGlobalProfileIsSkipped) {
    const Config before = program.controller->settings().config();
    program.journal.take();
    app.confirm(AppBridge::Command::DeleteProfile);
    EXPECT_EQ(program.controller->settings().config(), before);
    EXPECT_TRUE(program.journal.only("save").empty());
}

// Resetting a profile that does not exist leaves the configuration equal to what it was but still
// saves once, so a save in the journal is no proof of a change.
TEST_F(BridgeTest, ResettingAMissingProfileStillAssigns) {
    program.controller->window().setEditing("org.example.none");
    const Config before = program.controller->settings().config();
    program.journal.take();
    app.confirm(AppBridge::Command::ResetProfile);
    EXPECT_EQ(program.controller->settings().config(), before);
    EXPECT_EQ(program.journal.only("save settings").size(), 1u);
}

// "com.b" is inserted first to show that insertion order does not matter. The global key "*" sorts
// ahead of letters and so comes first.
TEST_F(BridgeTest, ProfilesInAscendingKeyOrder) {
    Config config = program.controller->settings().config();
    config.profiles["com.b"] = Profile{"Zed", {}};
    config.profiles["com.a"] = Profile{"Why", {}};
    program.controller->settings().setConfig(config);
    QStringList keys;
    for (const auto& entry : app.profiles()) keys << entry.toMap().value("key").toString();
    EXPECT_EQ(keys, QStringList({"*", "com.a", "com.b"}));
}

}  // namespace
}  // namespace vostrel::testing

namespace vostrel::testing {
namespace {

// What a confirmation does follows its command; its texts are made from the command.
TEST(ConfirmationCommands, EachCommandHasItsName) {
    EXPECT_EQ(AppBridge::commandName(AppBridge::Command::None), QString());
    EXPECT_EQ(AppBridge::commandName(AppBridge::Command::ResetProfile), "Reset Profile");
    EXPECT_EQ(AppBridge::commandName(AppBridge::Command::DeleteProfile), "Delete Profile");
    EXPECT_EQ(AppBridge::commandName(AppBridge::Command::ResetSettings), "Reset Settings");
    // This text differs from the command's own name: it says what importing will replace.
    EXPECT_EQ(AppBridge::commandName(AppBridge::Command::ImportConfiguration),
              "Replace Profiles and Timing");
}

}  // namespace
}  // namespace vostrel::testing
