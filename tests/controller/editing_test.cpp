/*
 * Checks what follows when the configuration, the login item or the window is changed through a
 * controller. Each assignment of a configuration runs one change action, whose saving, sending and
 * dock steps the fake ports write to a journal, so the tests can compare whole sequences. Later
 * tests cover restoring a button, resetting to the first run and the login item. The last fixture
 * swaps the fake preferences for real files in a folder that refuses writes, and reads them back
 * through a second instance, as the engine would.
 */
#include <QSignalSpy>

#include <cmath>
#include <functional>

#include "harness.hpp"
#include "model/json.hpp"
#include "model/store.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "refusing_folder.hpp"
#include "temporary_folder.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;
namespace fs = std::filesystem;

TEST_F(ControllerTest, StartsWithTheInitialState) {
    Config stored = ready();
    // Sides beyond the buttons seen from the start show that the offered buttons are complete as
    // soon as the controller is built: 0 to 4 are seen, 5 and 6 come from here.
    stored.sides = {5, 6};
    Controller& c = make(stored);
    EXPECT_EQ(c.window().message(), "");
    EXPECT_FALSE(c.settings().launch());
    EXPECT_EQ(c.desktop().device(), "Checking mouse…");
    EXPECT_EQ(c.window().step(), 0);
    EXPECT_FALSE(c.window().showing());
    EXPECT_EQ(c.window().page(), "Mouse");
    EXPECT_EQ(c.detection().spaceDiagnostic(), "");
    EXPECT_FALSE(c.detection().pendingSpace());
    EXPECT_EQ(c.detection().diagnostic(), "Press a button to identify it.");
    EXPECT_TRUE(c.detection().found().isEmpty());
    EXPECT_FALSE(c.engine().linked());
    EXPECT_FALSE(c.engine().monitored());
    EXPECT_EQ(c.settings().config(), stored);
    EXPECT_FALSE(c.detection().detecting());
    EXPECT_EQ(c.engine().access(), EngineSupervisor::AccessState::denied);
    EXPECT_FALSE(c.engine().retrying());
    EXPECT_EQ(c.window().selected(), 3);
    EXPECT_TRUE(c.detection().pressed().isEmpty());
    EXPECT_EQ(c.detection().seen(), (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(c.frontmost().active(), "*");
    EXPECT_EQ(c.window().editing(), "*");
    EXPECT_FALSE(c.engine().ready());
    EXPECT_EQ(c.detection().buttons(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // Creating the controller talks to nobody.
    EXPECT_EQ(journal.take(), Strings{});
}

TEST_F(ControllerTest, LaunchStartsAsTheLoginItemReports) {
    // Enabled is the one status that counts as launching at login; an item waiting for approval
    // does not count yet.
    for (auto [status, expected] : std::vector<std::pair<LoginItem::Status, bool>>{
             {LoginItem::Status::enabled, true},
             {LoginItem::Status::notRegistered, false},
             {LoginItem::Status::requiresApproval, false},
             {LoginItem::Status::notFound, false}}) {
        loginItem.current = status;
        EXPECT_EQ(make().settings().launch(), expected);
    }
}

TEST_F(ControllerTest, AccessStatesHaveTheirTextsBothWays) {
    using S = EngineSupervisor::AccessState;
    const std::vector<std::pair<S, QString>> table{
        {S::offline, "Vostrel Mouse unavailable"},
        {S::denied, "Allow Vostrel Mouse in Accessibility"},
        {S::unavailable, "Accessibility granted · Mouse listener unavailable"},
        {S::active, "Accessibility enabled"}};
    for (const auto& [state, text] : table) {
        EXPECT_EQ(EngineSupervisor::text(state), text);
        EXPECT_EQ(EngineSupervisor::accessState(text), state);
    }
    // The text has to match as a whole: one trailing space gives no state, and neither does an
    // empty text.
    EXPECT_EQ(EngineSupervisor::accessState("Accessibility enabled "), std::nullopt);
    EXPECT_EQ(EngineSupervisor::accessState(""), std::nullopt);
}

TEST_F(ControllerTest, CheckAsksTheListenerOnlyWhenTrusted) {
    int asked = 0;
    auto answering = [&](bool answer) {
        return [&asked, answer] {
            ++asked;
            return answer;
        };
    };
    // The listener would answer yes, but without trust the result is denied and the question is
    // not even put, so the count stays at 0.
    EXPECT_EQ(EngineSupervisor::check(false, answering(true)),
              EngineSupervisor::AccessState::denied);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(EngineSupervisor::check(true, answering(false)),
              EngineSupervisor::AccessState::unavailable);
    EXPECT_EQ(EngineSupervisor::check(true, answering(true)),
              EngineSupervisor::AccessState::active);
    // One question for each of the two trusted checks, which tells a listener that refuses from
    // one that works.
    EXPECT_EQ(asked, 2);
}

// One edit to a running configuration, with the complete journal it must leave, in order. The name
// becomes part of the test's name, so it is limited to letters, digits and underscores.
struct ChangeCase {
    const char* name;
    std::function<void(Config&)> change;
    Strings expected;
};

class ChangeActionTest : public ControllerTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ChangeActionTest, RunsInItsOrderOnEveryAssignment) {
    Controller& c = running();
    Config next = c.settings().config();
    GetParam().change(next);
    c.settings().setConfig(next);
    // The whole journal is compared, so running() has to hand over the controller with nothing
    // left in it.
    EXPECT_EQ(journal.take(), GetParam().expected);
    EXPECT_EQ(c.settings().config(), next);
}

// Saving, sending the settings and looking up the frontmost application happen even when the value
// is equal. Switching remapping off or leaving setup incomplete puts a reset first, before
// anything is saved. The dock step comes between the reset and the save, as the last case shows by
// needing both.
INSTANTIATE_TEST_SUITE_P(
    Assignments, ChangeActionTest,
    ::testing::Values(
        ChangeCase{
            "Equal", [](Config&) {}, {"save settings", "flush", "send settings", "frontmost"}},
        ChangeCase{"Timing",
                   [](Config& c) { c.duration = 0.8; },
                   {"save settings", "flush", "send settings", "frontmost"}},
        ChangeCase{"RemappingOff",
                   [](Config& c) { c.enabled = false; },
                   {"send reset", "save settings", "flush", "send settings", "frontmost"}},
        ChangeCase{"SetupIncomplete",
                   [](Config& c) { c.setup = false; },
                   {"send reset", "save settings", "flush", "send settings", "frontmost"}},
        ChangeCase{"DockOff",
                   [](Config& c) { c.dock = false; },
                   {"dock accessory", "save settings", "flush", "send settings", "frontmost"}},
        ChangeCase{"DockOffAndRemappingOff",
                   [](Config& c) {
                       c.dock = false;
                       c.enabled = false;
                   },
                   {"send reset", "dock accessory", "save settings", "flush", "send settings",
                    "frontmost"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ControllerTest, WithoutALinkTheChangeActionSendsNothing) {
    Controller& c = make(ready());
    Config next = c.settings().config();
    // These are the two edits of the combined case above. Without a link the reset and the
    // settings message drop out, while the dock, the save and the lookup remain.
    next.enabled = false;
    next.dock = false;
    c.settings().setConfig(next);
    EXPECT_EQ(journal.take(), (Strings{"dock accessory", "save settings", "flush", "frontmost"}));
}

TEST_F(ControllerTest, SavesTheCompactEncodingUnderSettings) {
    Controller& c = make();
    Config next;
    next.profiles["*"].rules["4/Single click"] = Action::disabled();
    c.settings().setConfig(next);
    // Compares the exact stored text, so a change of layout or encoding shows up here and not just
    // a change of content.
    EXPECT_EQ(preferences.values.at("settings"), encode(next, JsonLayout::compact).value());
}

TEST_F(ControllerTest, AnUnencodableConfigurationRemovesTheEntry) {
    Controller& c = make();
    preferences.values["settings"] = "old";
    Config next;
    // JSON has no way to write a number that is not a number, so encoding fails. The old entry is
    // then removed rather than left to be read as if it were current.
    next.duration = std::nan("");
    c.settings().setConfig(next);
    EXPECT_FALSE(preferences.values.contains("settings"));
    EXPECT_EQ(journal.only("remove"), Strings{"remove settings"});
}

TEST_F(ControllerTest, AFailedSaveIsShown) {
    Controller& c = make();
    preferences.failWrites = true;
    // The save runs within the assignment, so its failure is in the window's message as soon as
    // the call returns.
    c.settings().setConfig(Config{});
    EXPECT_EQ(c.window().message(), "The disk is full.");
}

TEST_F(ControllerTest, TurningRemappingOffEmptiesPressed) {
    Controller& c = running();
    c.window().setShowing(true);
    deliver(EngineMessage::status(true, true));
    deliver(EngineMessage::button(3, true));
    // Makes sure a press is held before remapping goes off; otherwise the final check would pass
    // on a list that was empty all along.
    ASSERT_EQ(c.detection().pressed(), QList<int>{3});
    Config next = c.settings().config();
    next.enabled = false;
    c.settings().setConfig(next);
    EXPECT_TRUE(c.detection().pressed().isEmpty());
}

TEST_F(ControllerTest, ConfigChangedOnlyForADifferentValue) {
    Controller& c = make();
    QSignalSpy changed(&c.settings(), &Settings::configChanged);
    // An equal value still runs the change action, as the Equal case shows, but it must not be
    // announced as a change.
    c.settings().setConfig(c.settings().config());
    EXPECT_EQ(changed.count(), 0);
    Config next = c.settings().config();
    next.interval = 0.3;
    c.settings().setConfig(next);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ControllerTest, OnlyADockChangeSwitchesThePolicy) {
    Controller& c = make();
    Config next = c.settings().config();
    next.enabled = false;
    next.sides = {5, 6};
    c.settings().setConfig(next);
    EXPECT_EQ(journal.only("dock"), Strings{});
    // The same copy is edited further, so this assignment and the next differ from the one before
    // in the dock setting alone.
    next.dock = false;
    c.settings().setConfig(next);
    next.dock = true;
    c.settings().setConfig(next);
    EXPECT_EQ(journal.only("dock"), (Strings{"dock accessory", "dock regular"}));
}

TEST_F(ControllerTest, SyncFollowsTheFrontmostApplication) {
    struct Case {
        std::optional<std::string> front;
        QString active;
    };
    // An application with a profile of its own becomes active under its name. One without a
    // profile, and no known application at all, both fall back to the global profile.
    const std::vector<Case> cases{{"org.gnome.TextEditor", "org.gnome.TextEditor"},
                                  {"org.kde.dolphin", "*"},
                                  {std::nullopt, "*"}};
    Config config;
    config.profiles["org.gnome.TextEditor"] = Profile{"org.gnome.TextEditor", {}};
    Controller& c = make(config);
    for (const auto& [front, active] : cases) {
        workspace.front = front;
        c.frontmost().sync();
        EXPECT_EQ(c.frontmost().active(), active) << front.value_or("none");
    }
}

// Where the desktop cannot tell the frontmost application, the reason is shown; it is announced
// only when it changes.
TEST_F(ControllerTest, SyncTakesWhyNoApplicationCanBeKnown) {
    Controller& c = make(Config{});
    QSignalSpy problems(&c.frontmost(), &Frontmost::problemChanged);
    // The first entry equals the starting state and the third repeats the second. That leaves two
    // changes: the reason appearing and the reason going away.
    const std::vector<std::string> reasons{"", "sway closed its IPC connection.",
                                           "sway closed its IPC connection.", ""};
    for (const auto& why : reasons) {
        workspace.why = why;
        c.frontmost().sync();
        EXPECT_EQ(c.frontmost().problem(), QString::fromStdString(why));
    }
    EXPECT_EQ(problems.count(), 2);
}

TEST_F(ControllerTest, ButtonsUniteSeenSidesAndRuleKeys) {
    Config config;
    // The rule is there when the controller is built, so its button is offered before any press or
    // assignment.
    config.profiles["*"].rules["7/Single click"] = Action::disabled();
    Controller& c = make(config);
    EXPECT_EQ(c.detection().buttons(), (QList<int>{0, 1, 2, 3, 4, 7}));

    QSignalSpy buttons(&c.detection(), &Detection::buttonsChanged);
    c.engine().handleEngine(EngineMessage::button(9, true));
    EXPECT_EQ(c.detection().buttons(), (QList<int>{0, 1, 2, 3, 4, 7, 9}));
    EXPECT_EQ(buttons.count(), 1);

    // The local configuration still holds the rule for 7. Side 3 is already in the list, so 12 is
    // the one side that adds a button.
    config.sides = {12, 3};
    // The number is taken from the part of the key before the slash: 20 counts, and so does 33
    // with no slash. Keys with a letter or nothing in that place name no button and are skipped.
    config.profiles["org.kde.dolphin"] = Profile{"org.kde.dolphin",
                                                 {{"20/Long press", Action::native()},
                                                  {"x/Single click", Action::native()},
                                                  {"/Single click", Action::native()},
                                                  {"33", Action::native()}}};
    c.settings().setConfig(config);
    EXPECT_EQ(c.detection().buttons(), (QList<int>{0, 1, 2, 3, 4, 7, 9, 12, 20, 33}));
    // All the additions of one assignment come in a single notice, after the one for the press of
    // 9. Assigning the same configuration again adds none.
    EXPECT_EQ(buttons.count(), 2);
    c.settings().setConfig(config);
    EXPECT_EQ(buttons.count(), 2);
}

// Buttons 3 and 4 have a rule for each trigger in the global profile, and the application profile
// has one rule for each button. A restore of 4 that touched button 3 or the wrong profile would
// show up when whole configurations are compared.
Config withButtonRules() {
    Config config = ControllerTest::ready();
    auto& global = config.profiles["*"].rules;
    for (Trigger trigger : allTriggers) {
        global[ruleKey(4, trigger)] = Action::disabled();
        global[ruleKey(3, trigger)] = Action::disabled();
    }
    config.profiles["org.kde.dolphin"] =
        Profile{"Dolphin",
                {{"4/Single click", Action::preset("Copy")}, {"3/Long press", Action::disabled()}}};
    return config;
}

TEST_F(ControllerTest, RestoreInTheGlobalProfileRemovesTheButtonsRules) {
    Controller& c = running(withButtonRules());
    c.settings().restore(4);
    Config expected = withButtonRules();
    for (Trigger trigger : allTriggers) expected.profiles["*"].rules.erase(ruleKey(4, trigger));
    EXPECT_EQ(c.settings().config(), expected);
    // All the rules go in one assignment, so the engine is told once and not once per trigger.
    EXPECT_EQ(sent(), Strings{"send settings"});
}

TEST_F(ControllerTest, RestoreInAnApplicationProfileMasksEveryTrigger) {
    Controller& c = running(withButtonRules());
    c.window().setEditing("org.kde.dolphin");
    c.settings().restore(4);
    Config expected = withButtonRules();
    // Each trigger gets a native rule, including those the profile had no rule for, and the Copy
    // rule is replaced too. Erasing them, as in the global profile, would leave the profile with
    // no word of its own on button 4.
    for (Trigger trigger : allTriggers)
        expected.profiles["org.kde.dolphin"].rules[ruleKey(4, trigger)] = Action::native();
    EXPECT_EQ(c.settings().config(), expected);
}

TEST_F(ControllerTest, RestoreWithoutTheProfileStillSaves) {
    Controller& c = running(withButtonRules());
    // The profile being edited is not in the configuration. The restore must not create it, yet
    // the assignment still runs its full change action on the equal value.
    c.window().setEditing("org.gnome.Nautilus");
    c.settings().restore(4);
    EXPECT_EQ(c.settings().config(), withButtonRules());
    EXPECT_EQ(journal.take(), (Strings{"save settings", "flush", "send settings", "frontmost"}));
}

TEST_F(ControllerTest, ResetReturnsToTheFirstRun) {
    loginItem.current = LoginItem::Status::enabled;
    Config config = withButtonRules();
    config.dock = false;
    Controller& c = running(config);
    ASSERT_TRUE(c.settings().launch());
    // Each of these is moved off its starting value, so that its return can be seen after the
    // reset.
    c.window().setStep(3);
    c.window().setPage("Button Mappings");
    c.window().setEditing("org.kde.dolphin");
    c.detection().setFound({4, 5});
    c.window().setSelected(6);
    c.detection().setDetecting(true);
    journal.take();

    c.settings().reset();
    // The login item goes first. Switching detection off then sends its detect, reset and
    // frontmost steps. The default configuration is assigned last, which adds a second reset,
    // brings the dock icon back because it had been switched off, and then saves and sends.
    EXPECT_EQ(journal.take(), (Strings{"login disable", "send detect(false)", "send reset",
                                       "frontmost", "send reset", "dock regular", "save settings",
                                       "flush", "send settings", "frontmost"}));
    EXPECT_FALSE(c.settings().launch());
    EXPECT_EQ(c.window().step(), 0);
    EXPECT_EQ(c.window().page(), "Mouse");
    EXPECT_EQ(c.window().editing(), "*");
    EXPECT_EQ(c.window().selected(), 3);
    EXPECT_TRUE(c.detection().found().isEmpty());
    EXPECT_FALSE(c.detection().detecting());
    EXPECT_EQ(c.settings().config(), Config{});
}

TEST_F(ControllerTest, ResetLeavesAnUnregisteredLoginItemAlone) {
    Controller& c = make();
    // The login item was never registered, so the reset must not ask for it to be disabled.
    c.settings().reset();
    EXPECT_EQ(journal.only("login"), Strings{});
}

TEST_F(ControllerTest, LoginNeedingApprovalOpensItsSettings) {
    Controller& c = make();
    // The fake takes this status once it has been enabled, as when the system wants the user's
    // consent first.
    loginItem.afterEnable = LoginItem::Status::requiresApproval;
    QSignalSpy launch(&c.settings(), &Settings::launchChanged);
    c.settings().login(true);
    EXPECT_EQ(journal.take(), (Strings{"login enable", "login settings"}));
    EXPECT_FALSE(c.settings().launch());
    // Launch was off and remains off until approval, so there is no change to announce. Nor is
    // this a failure, hence the empty message below.
    EXPECT_EQ(launch.count(), 0);
    EXPECT_EQ(c.window().message(), "");
}

TEST_F(ControllerTest, LoginOnAndOff) {
    Controller& c = make();
    QSignalSpy launch(&c.settings(), &Settings::launchChanged);
    c.settings().login(true);
    EXPECT_TRUE(c.settings().launch());
    c.settings().login(false);
    EXPECT_FALSE(c.settings().launch());
    EXPECT_EQ(launch.count(), 2);
    // The login settings are opened for a pending approval, not on a plain switch in either
    // direction.
    EXPECT_EQ(journal.only("login settings"), Strings{});
}

TEST_F(ControllerTest, LoginFailureIsShownAndLaunchKeepsTheRealStatus) {
    loginItem.current = LoginItem::Status::enabled;
    Controller& c = make();
    loginItem.failure = "Could not remove the autostart entry: Permission denied.";
    c.settings().login(false);
    EXPECT_EQ(c.window().message(), "Could not remove the autostart entry: Permission denied.");
    // After the failure launch shows what the login item reports, still enabled, and not the value
    // that was asked for.
    EXPECT_TRUE(c.settings().launch());
}

TEST_F(ControllerTest, ShowingTellsTheEngineOnEveryAssignment) {
    Controller& c = running();
    QSignalSpy showing(&c.window(), &WindowState::showingChanged);
    c.window().setShowing(true);
    // The repeated value is sent to the engine again but is no change for the window's listeners:
    // three messages, two signals.
    c.window().setShowing(true);
    c.window().setShowing(false);
    EXPECT_EQ(sent(), (Strings{"send visible(true)", "send visible(true)", "send visible(false)"}));
    EXPECT_EQ(showing.count(), 2);
}

// The real preferences over a folder that refuses the save (full, or read-only), and what the
// engine reads when told `settings`, or when it starts again: the same reading it does.
class FailedSaveTest : public ::testing::Test, protected FakeControllerPorts {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.path().empty());
        std::string why;
        // The stored settings are placed in the folder as it is made, since it takes no writes
        // afterwards. Where such a folder cannot be made the tests are skipped with the reason,
        // not failed.
        if (!refusing_.make(root_.path() / "config", {{"settings", encode(stored()).value()}}, why))
            GTEST_SKIP() << why;
        // The fakes fill every port except the preferences, which are the real ones on disk. The
        // starting configuration is loaded through those same preferences.
        controller = std::make_unique<Controller>(
            ControllerPorts{{scheduler, links, launcher, processes, accessibility, fileManager,
                             "/opt/Vostrel.app", ownProcess},
                            {files, loginItem, dock, dialogs},
                            devices,
                            workspace,
                            power},
            Store::load(files).config);
        controller->applicationDidFinishLaunching();
        // Answers the pending launch with the engine's process and lets the scheduled work run.
        // The journal is emptied after that, so a test sees just what it causes itself.
        launcher.calls.back().completion({engineProcess, {}});
        scheduler.drain();
        journal.take();
    }

    static Config stored() {
        Config config;
        config.setup = true;
        config.profiles.at("*").rules["3/Single click"] = Action::disabled();
        return config;
    }

    // What the engine runs with after reading the stored configuration.
    Config engineReads() const {
        // A separate instance over the same two folders, so the result comes from what is on disk
        // and not from anything the controller's own preferences hold in memory.
        FilePreferences engine(root_.path() / "config", root_.path() / "session");
        engine.refresh();
        auto bytes = Store::stored(engine);
        // If the entry cannot be fetched, or is fetched but cannot be read as a configuration, the
        // result is the default configuration.
        if (!bytes.ok()) return Config{};
        return Store::read(bytes.value().value_or("")).valueOr(Config{});
    }
    // Both are required: a configuration that is enabled but still in setup does not remap.
    static bool remaps(const Config& config) { return config.enabled && config.setup; }

    // Members are destroyed in reverse order: the controller goes before the preferences it writes
    // to, and the temporary folder goes last. The order of declaration keeps this so.
    TemporaryFolder root_;
    RefusingFolder refusing_;
    FilePreferences files{root_.path() / "config", root_.path() / "session"};
    std::unique_ptr<Controller> controller;
};

// One way of stopping the remapping, given the controller and the links to act on. The test
// framework finds PrintTo beside the type and prints the name instead of the raw bytes.
struct StopCase {
    const char* name;
    std::function<void(Controller&, FakeLinks&)> stop;
    friend void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
};

class FailedSaveStops : public FailedSaveTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(FailedSaveStops, RemappingAllTheSame) {
    // The engine has to be remapping at the start, or finding it stopped below would prove
    // nothing.
    ASSERT_TRUE(remaps(engineReads()));
    GetParam().stop(*controller, links);
    EXPECT_FALSE(controller->settings().config().enabled);
    EXPECT_NE(controller->window().message(), "");
    // The engine is told exactly once, even though the save into the config folder was refused.
    EXPECT_EQ(journal.only("send settings"), Strings{"send settings"});
    // The config folder still holds the old settings, so the stop can reach this reading just
    // through the session folder.
    EXPECT_FALSE(remaps(engineReads()));

    // Switched on again, still unsaved: the engine follows the window both ways.
    controller->window().setMessage({});
    Config on = controller->settings().config();
    on.enabled = true;
    controller->settings().setConfig(on);
    // The message was emptied before this assignment, so the text found here belongs to the second
    // refused save.
    EXPECT_NE(controller->window().message(), "");
    EXPECT_EQ(engineReads(), on);
}

// The stop comes once from the engine, as a paused message over the link, and once from an
// assignment of the configuration. Both must end in the same state.
INSTANTIATE_TEST_SUITE_P(Cases, FailedSaveStops,
                         ::testing::Values(StopCase{"EmergencyClick",
                                                    [](Controller&, FakeLinks& links) {
                                                        links.deliver(EngineMessage::paused());
                                                    }},
                                           StopCase{"RemappingSwitch",
                                                    [](Controller& c, FakeLinks&) {
                                                        Config off = c.settings().config();
                                                        off.enabled = false;
                                                        c.settings().setConfig(off);
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FailedSaveTest, OnceTheFolderTakesWritesAgainTheSaveLastsBeyondTheSession) {
    Config off = controller->settings().config();
    off.enabled = false;
    controller->settings().setConfig(off);
    refusing_.release();
    // The value is the one already set. An equal assignment still saves, and this is what carries
    // the setting into the folder once it accepts writes.
    controller->settings().setConfig(off);
    // The session copy has to go after a successful save, or it would remain beside the lasting
    // one and could be read in its place.
    EXPECT_FALSE(fs::exists(root_.path() / "session" / "settings"));
    // Opened on the config folder alone, so the value read next can come from nowhere else.
    FilePreferences nextBoot(root_.path() / "config");
    EXPECT_EQ(Store::load(nextBoot).config, off);
}

}  // namespace
}  // namespace vostrel::testing
