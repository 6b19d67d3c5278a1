/*
 * Tests the input between the mouse event tap and the main thread: it decides on the spot whether
 * an event is swallowed, keeps that decision for the rest of the press, and posts what the main
 * thread must hear. A typical test gives an InputRun a configuration, starts it, sends events
 * through the fake tap and drains the scheduler, which plays the main thread. Answers are there
 * right after sending; recorded presses, drags and resets appear at the drain. Tables cover
 * decisions, where work runs and held-back motion; separate tests cover updates during a press,
 * tap loss, lifetime and threads.
 */
#include "engine/input.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine_script.hpp"
#include "fakes/fake_tap.hpp"
#include "manual_scheduler.hpp"

namespace vostrel {
namespace {

using testing::FakeTap;
using testing::ManualScheduler;
using Type = MouseEventType;

constexpr std::uint64_t shift = 0x20000, control = 0x40000, option = 0x80000, command = 0x100000,
                        capsLock = 0x10000;
// The emergency needs all four of these bits. Other bits do not matter, so allFour with capsLock
// still is one, while shift, control and option without command are not.
constexpr std::uint64_t allFour = shift | control | option | command;

// Button 1 (secondary) and 4 mapped globally, 5 only disabled, 6 only native; the application
// "org.example.app" turns 4 back to native and maps 7.
Config mapped() {
    Config config;
    // A configuration that is not set up remaps nothing, so the rows about mapping depend on this.
    config.setup = true;
    auto& global = config.profiles.at("*").rules;
    global["1/Single click"] = Action::preset("Copy");
    global["4/Single click"] = Action::preset("Back");
    global["4/Long press"] = Action::preset("Forward");
    // Disabled is a rule like a preset: the press is swallowed and told with one rule. Native
    // leaves no rule, and a button with nothing else passes.
    global["5/Double click"] = Action::disabled();
    global["6/Single click"] = Action::native();
    // Both rules of 4 are turned back, so a press of 4 in this profile carries 0 rules. Button 1
    // is not named here and keeps its one global rule.
    config.profiles["org.example.app"] = Profile{"Example",
                                                 {{"4/Single click", Action::native()},
                                                  {"4/Long press", Action::native()},
                                                  {"7/Click and hold", Action::preset("Paste")}}};
    return config;
}

// Rows can stop after the type and the button, the rest having defaults. Motion and time are
// handed on by the motion table alone; the other two tables send type, button and flags.
struct Event {
    Type type;
    std::int64_t button;
    std::uint64_t flags = 0;
    // For motion, and the time of the event.
    double dx = 0, dy = 0;
    std::int64_t ms = 0;
};

// A row: the state given to the input, events in order with what each must answer, and what
// the main thread is told, as "<button> <type> <rule count>[ emergency]".
struct InputCase {
    // Rows of this table name their fields, which C++ accepts in declaration order only, so moving
    // a field here breaks the rows that use it.
    const char* name;
    bool enabled = true;
    bool setup = true;
    bool detecting = false;
    const char* profile = "*";
    std::vector<Event> events;
    std::vector<bool> swallowed;
    // The type is the number behind the event type: 4 25 2 is button 4 going down with two rules,
    // and 4 26 2 its release. Drags do not appear, because the input answers them without telling
    // the main thread.
    std::vector<std::string> told;
};

class InputRun {
public:
    // Records what the input calls back with in lists the tests read. The callbacks hold this
    // object's address, so an InputRun must stay where it was built. Unless a test calls report,
    // unmapped presses are told too.
    InputRun() {
        input->receive = [this](const Press& press, Type type, double time) {
            told.push_back(std::to_string(press.button) + " " +
                           std::to_string(static_cast<std::uint32_t>(type)) + " " +
                           std::to_string(press.rules.size()) +
                           (press.emergency ? " emergency" : ""));
            times.push_back(time);
            presses.push_back(press);
        };
        input->reset = [this] { ++resets; };
    }

    // Delivers one event and returns whether it was swallowed. With no tap running it fails the
    // test, so that the false it then returns is not taken for an event that passed. ASSERT cannot
    // be used here, as it returns without a value.
    bool send(Type type, std::int64_t button, std::uint64_t flags = 0, std::int64_t ms = 0) {
        const auto answer = tap.deliver(
            type, MouseEvent{button, flags, static_cast<std::uint64_t>(ms) * 1'000'000u});
        EXPECT_TRUE(answer.has_value()) << "no tap running";
        return answer.value_or(false);
    }

    // The scheduler and the tap are built before the input, which takes both, and destroyed after
    // it; the input stops its tap when it goes.
    ManualScheduler scheduler;
    FakeTap tap;
    std::shared_ptr<Input> input = Input::create(scheduler, tap);
    std::vector<std::string> told;
    std::vector<double> times;
    std::vector<Press> presses;
    int resets = 0;
};

class InputScript : public ::testing::TestWithParam<InputCase> {};

TEST_P(InputScript, DecidesAndTellsAsExpected) {
    const InputCase& row = GetParam();
    InputRun run;
    Config config = mapped();
    config.enabled = row.enabled;
    config.setup = row.setup;
    run.input->update(config, row.profile, row.detecting);
    ASSERT_TRUE(run.input->start());

    std::vector<bool> swallowed;
    for (const auto& event : row.events)
        swallowed.push_back(run.send(event.type, event.button, event.flags));
    EXPECT_EQ(swallowed, row.swallowed);
    // Nothing reaches the main thread before it runs its queue.
    EXPECT_TRUE(run.told.empty());
    // Plays the main thread: what was posted while the events went by is told now, in the order it
    // was posted.
    run.scheduler.drain();
    EXPECT_EQ(run.told, row.told);
}

// Rows read as a trace. With all four modifiers down, the press of 4 passes with no rules and is
// marked; its release carries the mark too, coming with the same press. The next press of 4 has no
// modifiers and no mark, yet passes with 0 rules, because the emergency pauses remapping until the
// next update. Type 12 is taken for a release, so it ends the held press of 4, and the true
// release after it finds nothing held: it passes and is not told.
const InputCase inputCases[] = {
    {.name = "mapped_thumb_press_drag_release_swallowed",
     .events = {{Type::otherMouseDown, 4}, {Type::otherMouseDragged, 4}, {Type::otherMouseUp, 4}},
     .swallowed = {true, true, true},
     .told = {"4 25 2", "4 26 2"}},
    {.name = "unmapped_button_passes_and_is_told",
     .events = {{Type::otherMouseDown, 8}, {Type::otherMouseDragged, 8}, {Type::otherMouseUp, 8}},
     .swallowed = {false, false, false},
     .told = {"8 25 0", "8 26 0"}},
    {.name = "native_only_button_passes",
     .events = {{Type::otherMouseDown, 6}, {Type::otherMouseUp, 6}},
     .swallowed = {false, false},
     .told = {"6 25 0", "6 26 0"}},
    {.name = "disabled_counts_as_mapped",
     .events = {{Type::otherMouseDown, 5}, {Type::otherMouseUp, 5}},
     .swallowed = {true, true},
     .told = {"5 25 1", "5 26 1"}},
    {.name = "primary_button_always_passes",
     .events = {{Type::leftMouseDown, 0}, {Type::leftMouseUp, 0}},
     .swallowed = {false, false},
     .told = {"0 1 0", "0 2 0"}},
    {.name = "mapped_secondary_button_is_remapped",
     .events = {{Type::rightMouseDown, 1}, {Type::rightMouseDragged, 1}, {Type::rightMouseUp, 1}},
     .swallowed = {true, true, true},
     .told = {"1 3 1", "1 4 1"}},
    {.name = "left_down_never_resolves_rules_even_for_mapped_number",
     .events = {{Type::leftMouseDown, 1}, {Type::leftMouseUp, 1}},
     .swallowed = {false, false},
     .told = {"1 1 0", "1 2 0"}},
    {.name = "emergency_on_mapped_thumb_passes_and_pauses",
     .events = {{Type::otherMouseDown, 4, allFour},
                {Type::otherMouseDragged, 4},
                {Type::otherMouseUp, 4},
                {Type::otherMouseDown, 4},
                {Type::otherMouseUp, 4}},
     .swallowed = {false, false, false, false, false},
     .told = {"4 25 0 emergency", "4 26 0 emergency", "4 25 0", "4 26 0"}},
    {.name = "emergency_left_click_pauses_later_presses",
     .events = {{Type::leftMouseDown, 0, allFour},
                {Type::leftMouseUp, 0},
                {Type::otherMouseDown, 4},
                {Type::otherMouseUp, 4}},
     .swallowed = {false, false, false, false},
     .told = {"0 1 0 emergency", "0 2 0 emergency", "4 25 0", "4 26 0"}},
    {.name = "three_modifiers_are_no_emergency",
     .events = {{Type::otherMouseDown, 4, shift | control | option}, {Type::otherMouseUp, 4}},
     .swallowed = {true, true},
     .told = {"4 25 2", "4 26 2"}},
    {.name = "caps_lock_and_other_bits_do_not_hinder_emergency",
     .events = {{Type::otherMouseDown, 4, allFour | capsLock | 0xA00000}, {Type::otherMouseUp, 4}},
     .swallowed = {false, false},
     .told = {"4 25 0 emergency", "4 26 0 emergency"}},
    {.name = "release_and_drag_without_press_pass_untold",
     .events = {{Type::otherMouseDragged, 4}, {Type::otherMouseUp, 4}, {Type::rightMouseUp, 1}},
     .swallowed = {false, false, false},
     .told = {}},
    {.name = "button_outside_range_passes_untold",
     .events = {{Type::otherMouseDown, 300},
                {Type::otherMouseUp, 300},
                {Type::otherMouseDown, -1},
                {Type::otherMouseUp, -1},
                {Type::otherMouseDown, 256}},
     .swallowed = {false, false, false, false, false},
     .told = {}},
    {.name = "highest_button_is_handled",
     .events = {{Type::otherMouseDown, 255}, {Type::otherMouseUp, 255}},
     .swallowed = {false, false},
     .told = {"255 25 0", "255 26 0"}},
    {.name = "second_press_replaces_first_one_release_told_once",
     .events = {{Type::otherMouseDown, 4},
                {Type::otherMouseDown, 4},
                {Type::otherMouseUp, 4},
                {Type::otherMouseUp, 4}},
     .swallowed = {true, true, true, false},
     .told = {"4 25 2", "4 25 2", "4 26 2"}},
    {.name = "unknown_type_counts_as_release",
     .events = {{Type::otherMouseDown, 4}, {static_cast<Type>(12), 4}, {Type::otherMouseUp, 4}},
     .swallowed = {true, true, false},
     .told = {"4 25 2", "4 12 2"}},
    {.name = "disabled_engine_passes_everything",
     .enabled = false,
     .events = {{Type::otherMouseDown, 4}, {Type::otherMouseUp, 4}},
     .swallowed = {false, false},
     .told = {"4 25 0", "4 26 0"}},
    {.name = "not_set_up_passes_everything",
     .setup = false,
     .events = {{Type::otherMouseDown, 4}, {Type::otherMouseUp, 4}},
     .swallowed = {false, false},
     .told = {"4 25 0", "4 26 0"}},
    {.name = "detecting_passes_everything_and_tells",
     .detecting = true,
     .events = {{Type::otherMouseDown, 4},
                {Type::otherMouseDragged, 4},
                {Type::otherMouseUp, 4},
                {Type::rightMouseDown, 1},
                {Type::rightMouseUp, 1}},
     .swallowed = {false, false, false, false, false},
     .told = {"4 25 0", "4 26 0", "1 3 0", "1 4 0"}},
    {.name = "application_profile_overrides_global",
     .profile = "org.example.app",
     .events = {{Type::otherMouseDown, 4},
                {Type::otherMouseUp, 4},
                {Type::otherMouseDown, 7},
                {Type::otherMouseUp, 7},
                {Type::rightMouseDown, 1},
                {Type::rightMouseUp, 1}},
     .swallowed = {false, false, true, true, true, true},
     .told = {"4 25 0", "4 26 0", "7 25 1", "7 26 1", "1 3 1", "1 4 1"}},
    {.name = "unknown_profile_uses_global",
     .profile = "org.other",
     .events = {{Type::otherMouseDown, 4}, {Type::otherMouseUp, 4}},
     .swallowed = {true, true},
     .told = {"4 25 2", "4 26 2"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, InputScript, ::testing::ValuesIn(inputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A release hands over the same press its button went down with, so its own time has to travel
// beside it. Events at 1500 and 1750 ms give a press time of 1.5 in both posts and call times of
// 1.5 and 1.75.
TEST(Input, PressCarriesTimeConfigAndReleaseTime) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    run.send(Type::otherMouseDown, 4, 0, 1500);
    run.send(Type::otherMouseUp, 4, 0, 1750);
    run.scheduler.drain();
    ASSERT_EQ(run.presses.size(), 2u);
    EXPECT_DOUBLE_EQ(run.presses[0].time, 1.5);
    EXPECT_EQ(run.presses[1], run.presses[0]);
    EXPECT_DOUBLE_EQ(run.times[0], 1.5);
    EXPECT_DOUBLE_EQ(run.times[1], 1.75);
    EXPECT_EQ(*run.presses[0].config, mapped());
    const std::map<Trigger, Action> rules{{Trigger::click, Action::preset("Back")},
                                          {Trigger::long_, Action::preset("Forward")}};
    EXPECT_EQ(run.presses[0].rules, rules);
}

TEST(Input, EmergencyPressCarriesDisabledConfigUntilUpdate) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    EXPECT_FALSE(run.send(Type::leftMouseDown, 0, allFour));
    EXPECT_FALSE(run.send(Type::leftMouseUp, 0));
    EXPECT_FALSE(run.send(Type::otherMouseDown, 4));
    EXPECT_FALSE(run.send(Type::otherMouseUp, 4));
    run.scheduler.drain();
    // Index 0 is the emergency press itself and 2 the press of 4 after it. Both carry a
    // configuration that is off, although the test has not called update in between.
    ASSERT_EQ(run.presses.size(), 4u);
    EXPECT_FALSE(run.presses[0].config->enabled);
    EXPECT_FALSE(run.presses[2].config->enabled);

    // The same configuration again is enough to end the pause, because update replaces the
    // switched-off one.
    run.input->update(mapped(), "*", false);
    EXPECT_TRUE(run.send(Type::otherMouseDown, 4));
    EXPECT_TRUE(run.send(Type::otherMouseUp, 4));
}

// A press is decided once and its drags and release keep to that: an application that saw no press
// must not see a release, and one that saw the press needs the release, or the button would seem
// stuck.
TEST(Input, ReleaseFollowsTheDecisionOfItsPress) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    EXPECT_TRUE(run.send(Type::otherMouseDown, 4));
    EXPECT_FALSE(run.send(Type::otherMouseDown, 8));

    // The mapping of 4 goes away and 8 gets one while both are held.
    Config changed = mapped();
    changed.profiles.at("*").rules.erase("4/Single click");
    changed.profiles.at("*").rules.erase("4/Long press");
    changed.profiles.at("*").rules["8/Single click"] = Action::preset("Copy");
    run.input->update(changed, "*", false);

    EXPECT_TRUE(run.send(Type::otherMouseDragged, 4));
    EXPECT_TRUE(run.send(Type::otherMouseUp, 4));
    EXPECT_FALSE(run.send(Type::otherMouseDragged, 8));
    EXPECT_FALSE(run.send(Type::otherMouseUp, 8));
    run.scheduler.drain();
    // Drags are not told, so the posts are the presses of 4 and 8 followed by their releases,
    // which puts the release of 4 at index 2.
    ASSERT_EQ(run.presses.size(), 4u);
    EXPECT_EQ(run.presses[2].rules.size(), 2u);  // the release of 4 carries the rules of its press

    // The next press sees the new mapping.
    EXPECT_FALSE(run.send(Type::otherMouseDown, 4));
    EXPECT_TRUE(run.send(Type::otherMouseDown, 8));
}

// A press carries what the configuration resolves for its button in the profile in force, one
// button at a time, keys that no lookup finds included.
TEST(Input, PressesCarryTheRulesTheConfigurationResolves) {
    Config config = mapped();
    auto& global = config.profiles.at("*").rules;
    // Among the keys added here are some that come close to a valid one: a leading zero, wrong
    // case, a letter too many, a button past the highest, no number at all. The expected rules
    // come from config.rules further down, so the test holds the input to the same reading as the
    // lookup.
    global["03/Single click"] = Action::preset("Copy");  // not how a key of button 3 is written
    global["8/single click"] = Action::preset("Copy");
    global["8/Single clicks"] = Action::preset("Copy");
    global["255/Click and hold"] = Action::preset("Copy");
    global["256/Single click"] = Action::preset("Copy");
    global["x/Single click"] = Action::preset("Copy");
    global["9/Double click"] = Action::preset("Cut");
    global["9/Drag up"] = Action::preset("Back");
    global["10/Drag left"] = Action::preset("Back");
    global["10/Drag right"] = Action::native();
    global["11/Drag down"] = Action::disabled();
    global["11/Drag Down"] = Action::preset("Copy");
    global["12/Drag upward"] = Action::preset("Copy");
    global["12/Drag"] = Action::preset("Copy");
    global["12/Drag rightt"] = Action::preset("Copy");
    global["12/Double"] = Action::preset("Copy");
    // The application changes rules both ways: 10 swaps which of its two drags is native, 9 gains
    // a long press and has its double click disabled, and 5 loses its one rule.
    auto& application = config.profiles.at("org.example.app").rules;
    application["10/Drag left"] = Action::native();
    application["10/Drag right"] = Action::preset("Paste");
    application["9/Double click"] = Action::disabled();
    application["9/Long press"] = Action::preset("Paste");
    application["5/Double click"] = Action::native();
    for (const char* profile : {"*", "org.example.app", "org.example.unknown"}) {
        InputRun run;
        run.input->update(config, profile, false);
        // Unmapped presses have to be told too, or the count and the indices below would not hold.
        run.input->report(true);
        ASSERT_TRUE(run.input->start());
        std::vector<std::int64_t> buttons;
        for (std::int64_t button = 1; button <= 12; ++button) buttons.push_back(button);
        buttons.push_back(255);
        for (const auto button : buttons) {
            // The secondary button has event types of its own; the other buttons sent here share
            // one set.
            const auto down = button == 1 ? Type::rightMouseDown : Type::otherMouseDown;
            const auto up = button == 1 ? Type::rightMouseUp : Type::otherMouseUp;
            (void)run.send(down, button);
            (void)run.send(up, button);
        }
        run.scheduler.drain();
        // Asserted because the loop below indexes by it. A press and a release for each of 13
        // buttons make 26 posts, and the press of the last button, 255, is at index 24.
        ASSERT_EQ(run.presses.size(), 2 * buttons.size()) << profile;
        for (std::size_t i = 0; i < buttons.size(); ++i)
            EXPECT_EQ(run.presses[2 * i].rules, config.rules(profile, buttons[i]))
                << profile << ", button " << buttons[i];
    }
}

// The tap grabs every button some profile maps, and nothing while remapping cannot happen.
TEST(Input, GrabsTheButtonsAnyProfileCanKeep) {
    struct Row {
        const char* name;
        bool enabled, setup, detecting;
        std::vector<std::size_t> grabbed, always;
    };
    const Row rows[] = {
        // 6 is only native; 4 is native in the application but mapped globally; 7 only in
        // the application. 1 and 5 are kept in every profile.
        {"Mapped", true, true, false, {1, 4, 5, 7}, {1, 5}},
        {"Off", false, true, false, {}, {}},
        {"NotSetUp", true, false, false, {}, {}},
        {"Detecting", true, true, true, {}, {}},
    };
    for (const auto& row : rows) {
        InputRun run;
        Config config = mapped();
        config.enabled = row.enabled;
        config.setup = row.setup;
        // The primary button is never grabbed, whatever is stored for it.
        config.profiles.at("*").rules["0/Single click"] = Action::preset("Copy");
        // The application is in force, where 4 is native, and still 4 is expected among the
        // grabbed: the sets come from all profiles and not from the one in force.
        run.input->update(config, "org.example.app", row.detecting);
        ButtonSet expected, always;
        for (auto button : row.grabbed) expected.set(button);
        for (auto button : row.always) always.set(button);
        EXPECT_EQ(run.tap.grabbed, expected) << row.name;
        EXPECT_EQ(run.tap.always, always) << row.name;
    }
}

// Over many profiles of every size, walked a few at a time, the grabs are what the rules of
// each profile give: a button is grabbed when some profile maps it, and kept in every profile
// when each one maps it.
TEST(Input, GrabsAgreeWithTheRulesOfEveryProfile) {
    Config config;
    config.setup = true;
    // The constant seed and plain remainders give the same rules on each run and platform. The
    // standard prescribes the numbers of this engine but not those of its distributions.
    std::mt19937 random(7);
    const Action actions[] = {Action::native(), Action::preset("Copy"), Action::disabled()};
    // Gives buttons from 2 upwards a random choice of rules: about three in four triggers get one,
    // which is native, a preset or disabled. A count of 0 adds nothing.
    auto fill = [&](Profile& profile, std::size_t buttons) {
        for (std::size_t button = 2; button < 2 + buttons; ++button)
            for (const Trigger trigger : allTriggers)
                if (random() % 4 != 0)
                    profile.rules[ruleKey(static_cast<std::int64_t>(button), trigger)] =
                        actions[random() % 3];
    };
    fill(config.profiles.at("*"), 12);
    // Lengths that differ, so the profiles walked side by side end at different times. Each
    // application's last rule maps a button of its own.
    for (int i = 0; i < 10; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "org.example.app%02d", i);
        Profile& profile = config.profiles[key];
        // Gives 0, 5, 10, 15, 3, 8, 13, 1, 6 and 11 buttons in turn, so neighbouring profiles
        // differ in length.
        fill(profile, static_cast<std::size_t>(i * 5 % 17));
        // Buttons 90 to 99, one for each of these applications, are mapped nowhere else. A walk
        // that stopped when the shortest profile ended would miss them.
        profile.rules[ruleKey(90 + i, Trigger::long_)] = Action::disabled();
    }
    // One application turns every interaction of button 3 back to native; of the ones that
    // come last, all map button 4 but the very last, which turns it back to native.
    auto& global = config.profiles.at("*").rules;
    // The random fill has touched 4 in the global profile. Erasing those rules leaves the single
    // click set below as the one global rule of 4, so a single native rule in an application is
    // enough to unmap it.
    for (const Trigger trigger : allTriggers) {
        global[ruleKey(3, trigger)] = Action::preset("Copy");
        config.profiles["org.example.a-native"].rules[ruleKey(3, trigger)] = Action::native();
        global.erase(ruleKey(4, trigger));
    }
    global["4/Single click"] = Action::preset("Copy");
    // b0 to b5 disable the click and so still map 4, while b6 turns it back. One profile at the
    // end of a run of mapped ones must be enough to keep 4 out of always.
    for (int i = 0; i < 7; ++i)
        config.profiles["org.example.b" + std::to_string(i)].rules["4/Single click"] =
            i < 6 ? Action::disabled() : Action::native();

    // The slow, plain answer to compare with: each button is looked up in each profile. It starts
    // at 1 because the primary button is never grabbed.
    ButtonSet grabbed, always;
    for (std::int64_t button = 1; button <= Input::maxButton; ++button) {
        bool some = false, every = true;
        for (const auto& [key, profile] : config.profiles) {
            const bool mapped = !config.rules(key, button).empty();
            some = some || mapped;
            every = every && mapped;
        }
        grabbed.set(static_cast<std::size_t>(button), some);
        always.set(static_cast<std::size_t>(button), every);
    }
    // Checks that the configuration can prove something. Had the random fill left always empty, or
    // the prepared buttons come out otherwise, the comparison below would say little.
    ASSERT_TRUE(always.any());
    ASSERT_TRUE(grabbed.test(3) && !always.test(3) && grabbed.test(4) && !always.test(4));
    ASSERT_TRUE(grabbed.test(90) && grabbed.test(99));

    InputRun run;
    run.input->update(config, "*", false);
    EXPECT_EQ(run.tap.grabbed, grabbed);
    EXPECT_EQ(run.tap.always, always);
}

// A press the tap could not keep reaches the application, so it must not be remapped too;
// the next keepable press of the same button is.
TEST(Input, PressTheTapCannotKeepIsNotRemapped) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    MouseEvent unkept{4, 0, 0};
    unkept.keepable = false;
    EXPECT_FALSE(*run.tap.deliver(Type::otherMouseDown, unkept));
    // This release could be kept, but it passes all the same, following its press. Swallowing it
    // would leave the application with a button that went down and never came up.
    EXPECT_FALSE(*run.tap.deliver(Type::otherMouseUp, MouseEvent{4, 0, 0}));
    EXPECT_TRUE(run.send(Type::otherMouseDown, 4));
    EXPECT_TRUE(run.send(Type::otherMouseUp, 4));
    run.scheduler.drain();
    EXPECT_EQ(run.told, (std::vector<std::string>{"4 25 0", "4 26 0", "4 25 2", "4 26 2"}));
}

// When presses are not reported, the main thread hears only what it needs: mapped presses,
// emergencies, and the first press after a mapped one (which settles a click still waiting
// for its second press). A release follows its press.
TEST(Input, PressesNobodyNeedsStayOnTheTapThread) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    run.input->report(false);
    ASSERT_TRUE(run.input->start());
    run.send(Type::otherMouseDown, 8);  // unmapped
    run.send(Type::otherMouseUp, 8);
    run.send(Type::otherMouseDown, 4);  // mapped
    run.send(Type::otherMouseUp, 4);
    run.send(Type::otherMouseDown, 4, 0);
    run.send(Type::otherMouseUp, 4);
    run.send(Type::leftMouseDown, 0, allFour);  // emergency: remaps nothing from now on
    run.send(Type::leftMouseUp, 0);
    run.send(Type::otherMouseDown, 4);  // after a mapped press of 4: told once
    run.send(Type::otherMouseUp, 4);
    run.send(Type::otherMouseDown, 4);
    run.send(Type::otherMouseUp, 4);
    run.scheduler.drain();
    // Eight lines: the two mapped presses of 4, the emergency on 0 and the first press of 4 after
    // it, each with its release. The click on 0 in between does not use up what 4 has to settle,
    // so this is remembered per button. The last press of 4 follows an unmapped one and stays
    // untold.
    EXPECT_EQ(run.told,
              (std::vector<std::string>{"4 25 2", "4 26 2", "4 25 2", "4 26 2", "0 1 0 emergency",
                                        "0 2 0 emergency", "4 25 0", "4 26 0"}));
    // Takes effect without an update: the unmapped press of 8 now adds two lines to the eight.
    run.input->report(true);
    run.send(Type::otherMouseDown, 8);
    run.send(Type::otherMouseUp, 8);
    run.scheduler.drain();
    EXPECT_EQ(run.told.size(), 10u);
}

// A row of what becomes of each event: swallowed or passed, and where its work runs. Button 1
// has a lone single click, 4 a click and a long press, 8 nothing; the main thread handles the
// posts only after the last event.
struct DecisionCase {
    const char* name;
    bool reporting;
    bool executorTakes;  // the executor performs a lone click on the tap thread
    std::vector<Event> events;
    std::vector<std::pair<bool, TapDecision::Runs>> decided;
    std::vector<std::string> told;
    int performedHere;
};

void PrintTo(const DecisionCase& row, std::ostream* out) {
    *out << row.name;
}

class InputDecision : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(InputDecision, SaysWhereTheWorkOfEachEventRuns) {
    const DecisionCase& row = GetParam();
    InputRun run;
    int performed = 0;
    // Asked on the tap thread, while the event is being delivered. The answer matters: on false
    // the input posts the press, so the main thread can take the click and it is not lost.
    run.input->perform = [&](const Action&) {
        if (row.executorTakes) ++performed;
        return row.executorTakes;
    };
    run.input->update(mapped(), "*", false);
    run.input->report(row.reporting);
    ASSERT_TRUE(run.input->start());
    std::vector<std::pair<bool, TapDecision::Runs>> decided;
    for (const auto& event : row.events) {
        const bool swallowed = run.send(event.type, event.button, event.flags);
        // Read before the next event is sent, as the fake tap keeps this for the last one
        // delivered.
        decided.emplace_back(swallowed, run.tap.runs);
    }
    // Draining between events would change the results: a lone click runs on the tap thread while
    // no post waits, and is posted behind one that does.
    run.scheduler.drain();
    EXPECT_EQ(decided, row.decided);
    EXPECT_EQ(run.told, row.told);
    EXPECT_EQ(performed, row.performedHere);
}

using Runs = TapDecision::Runs;
constexpr Event down1{Type::rightMouseDown, 1}, up1{Type::rightMouseUp, 1};
constexpr Event down4{Type::otherMouseDown, 4}, up4{Type::otherMouseUp, 4};
constexpr Event down8{Type::otherMouseDown, 8}, up8{Type::otherMouseUp, 8};

// In down4, down1, up1, up4 the press of 4 is posted and still waiting when 1 goes down.
// Performing the click of 1 at once would overtake it, so it is posted behind, and performedHere
// stays 0 although the executor would take it. When the executor refuses, the press still counts
// as run here, since the executor was asked on the tap thread, but it is told as well. The release
// after a click performed here has nothing left to do unless presses are reported.
INSTANTIATE_TEST_SUITE_P(
    Decisions, InputDecision,
    ::testing::Values(
        DecisionCase{"UnmappedUnreportedStaysOnTheTapThread",
                     false,
                     true,
                     {down8, up8},
                     {{false, Runs::nowhere}, {false, Runs::nowhere}},
                     {},
                     0},
        DecisionCase{"UnmappedReportedIsPosted",
                     true,
                     true,
                     {down8, up8},
                     {{false, Runs::posted}, {false, Runs::posted}},
                     {"8 25 0", "8 26 0"},
                     0},
        DecisionCase{"LoneClickRunsHereAndItsReleaseNowhere",
                     false,
                     true,
                     {down1, up1},
                     {{true, Runs::here}, {true, Runs::nowhere}},
                     {},
                     1},
        DecisionCase{"LoneClickReportedRunsHereAndIsPostedForTheReport",
                     true,
                     true,
                     {down1, up1},
                     {{true, Runs::here}, {true, Runs::posted}},
                     {"1 3 1", "1 4 1"},
                     1},
        DecisionCase{"LoneClickTheExecutorRefusesGoesToTheMainThread",
                     false,
                     false,
                     {down1, up1},
                     {{true, Runs::here}, {true, Runs::posted}},
                     {"1 3 1", "1 4 1"},
                     0},
        DecisionCase{"OtherRulesArePosted",
                     false,
                     true,
                     {down4, {Type::otherMouseDragged, 4}, up4},
                     {{true, Runs::posted}, {true, Runs::nowhere}, {true, Runs::posted}},
                     {"4 25 2", "4 26 2"},
                     0},
        DecisionCase{"LoneClickWhileAPostWaitsIsPostedInItsOrder",
                     false,
                     true,
                     {down4, down1, up1, up4},
                     {{true, Runs::posted},
                      {true, Runs::posted},
                      {true, Runs::posted},
                      {true, Runs::posted}},
                     {"4 25 2", "1 3 1", "1 4 1", "4 26 2"},
                     0},
        DecisionCase{"PressAfterAMappedOneIsPostedToSettleIt",
                     false,
                     true,
                     {down4, up4, {Type::otherMouseDown, 4, allFour}, {Type::otherMouseUp, 4}},
                     {{true, Runs::posted},
                      {true, Runs::posted},
                      {false, Runs::posted},
                      {false, Runs::posted}},
                     {"4 25 2", "4 26 2", "4 25 0 emergency", "4 26 0 emergency"},
                     0},
        DecisionCase{"TapNoticeIsPosted",
                     false,
                     true,
                     {{Type::tapDisabledByTimeout, 0}},
                     {{false, Runs::posted}},
                     {},
                     0}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// Button 9 has a click and two drags, 10 a long press and a drag left; 4 (a click and a long
// press) has none.
Config dragging() {
    Config config = mapped();
    auto& global = config.profiles.at("*").rules;
    // Left and down stay unmapped for 9, which gives the rows a drag without an action. The long
    // press on 10 sets a time limit: a crossing at 549 ms still drags, one at 550 does not.
    global["9/Single click"] = Action::preset("Copy");
    global["9/Drag up"] = Action::preset("Back");
    global["9/Drag right"] = Action::preset("Forward");
    global["10/Long press"] = Action::preset("Copy");
    global["10/Drag left"] = Action::preset("Paste");
    return config;
}

// Motion belongs to no button of its own, so the button is 0 and the input works out which held
// press it counts for.
Event moved(double dx, double dy, std::int64_t ms = 0) {
    return {Type::mouseMoved, 0, 0, dx, dy, ms};
}

using Kept = TapDecision::Kept;

// A row of what each event decides for the motion the tap keeps back, and the drags the main
// thread is told of.
struct MotionCase {
    const char* name;
    std::vector<Event> events;
    // For each event, whether it is swallowed and what happens to the motion held back so far: it
    // stays as it is, is given back or is dropped.
    std::vector<std::pair<bool, Kept>> decided;
    std::vector<std::string> dragged = {};
    bool detecting = false;
    // The drags detection reports.
    std::vector<std::string> detected = {};
};

void PrintTo(const MotionCase& row, std::ostream* out) {
    *out << row.name;
}

class InputMotion : public ::testing::TestWithParam<MotionCase> {};

TEST_P(InputMotion, KeepsGivesBackOrDropsTheMotion) {
    const MotionCase& row = GetParam();
    InputRun run;
    std::vector<std::string> dragged;
    // Two callbacks for two outcomes: a drag that leads to an action, and one that is only shown
    // while detecting. No row expects both.
    run.input->dragged = [&](std::int64_t button, Trigger direction) {
        dragged.push_back(std::to_string(button) + " " + std::string(rawValue(direction)));
    };
    std::vector<std::string> detected;
    run.input->detected = [&](std::int64_t button, Trigger direction) {
        detected.push_back(std::to_string(button) + " " + std::string(rawValue(direction)));
    };
    run.input->update(dragging(), "*", row.detecting);
    ASSERT_TRUE(run.input->start());
    std::vector<std::pair<bool, Kept>> decided;
    for (const auto& event : row.events) {
        MouseEvent mouse{event.button, event.flags,
                         static_cast<std::uint64_t>(event.ms) * 1'000'000u};
        mouse.dx = event.dx;
        mouse.dy = event.dy;
        const bool swallowed = run.tap.deliver(event.type, mouse).value_or(false);
        decided.emplace_back(swallowed, run.tap.kept);
    }
    run.scheduler.drain();
    EXPECT_EQ(decided, row.decided);
    EXPECT_EQ(dragged, row.dragged);
    EXPECT_EQ(detected, row.detected);
}

constexpr Event down9{Type::otherMouseDown, 9}, up9{Type::otherMouseUp, 9};
constexpr Event down10{Type::otherMouseDown, 10}, up10{Type::otherMouseUp, 10};
// The answer expected of detection throughout: the event passes, and no motion is given back or
// dropped, none having been held.
constexpr std::pair<bool, Kept> passes{false, Kept::stays};

// Motion adds up from the press and its length decides. With 9 held, 10,-30 is about 32 long and
// is swallowed; 0,-15 makes it 10,-45, about 46, which crosses with up as the larger axis. Up is
// mapped, so later frames are swallowed too and the release drops them all. Going 45 left instead,
// an unmapped direction, the crossing frame passes, the earlier motion is given back and the rest
// of the press moves freely. A release short of the distance also gives the motion back.
INSTANTIATE_TEST_SUITE_P(
    Motion, InputMotion,
    ::testing::Values(
        MotionCase{"UnderTheDistanceIsKeptAndGivenBackAtTheRelease",
                   {down9, moved(20, 0), moved(0, -20), up9},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::giveBack}}},
        MotionCase{"ADragSwallowsEveryFrameAndDropsTheMotionAtTheRelease",
                   {down9, moved(10, -30), moved(0, -15), moved(200, 200), up9},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::drop}},
                   {"9 Drag up"}},
        MotionCase{"AnUnmappedDirectionGivesTheMotionBackAtTheCrossing",
                   {down9, moved(-20, 0), moved(-25, 0), moved(0, -100), up9},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {false, Kept::giveBack},
                    {false, Kept::stays},
                    {true, Kept::stays}}},
        MotionCase{"ATieIsNoGesture",
                   {down9, moved(30, -30), up9},
                   {{true, Kept::stays}, {false, Kept::giveBack}, {true, Kept::stays}}},
        MotionCase{"ACrossingAfterTheLongPressTimeIsNoDrag",
                   {down10, moved(-45, 0, 550), up10},
                   {{true, Kept::stays}, {false, Kept::giveBack}, {true, Kept::stays}}},
        MotionCase{"ACrossingBeforeTheLongPressTimeDrags",
                   {down10, moved(-45, 0, 549), up10},
                   {{true, Kept::stays}, {true, Kept::stays}, {true, Kept::drop}},
                   {"10 Drag left"}},
        MotionCase{
            "AButtonWithoutDragsLeavesMotionAlone",
            {down4, moved(0, -45), moved(0, -45), up4},
            {{true, Kept::stays}, {false, Kept::stays}, {false, Kept::stays}, {true, Kept::stays}}},
        MotionCase{"MotionWithNothingHeldPasses", {moved(0, -45)}, {{false, Kept::stays}}},
        MotionCase{"AnotherPressWithDragsTakesTheKeptMotionOver",
                   {down9, moved(20, 0), down10, moved(-45, 0), up9, up10},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::giveBack},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::drop}},
                   {"10 Drag left"}},
        MotionCase{"AnotherPressWithDragsDropsADragsMotion",
                   {down9, moved(0, -45), down10, moved(10, 0), up9, up10},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::drop},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::giveBack}},
                   {"9 Drag up"}},
        MotionCase{"APressWithoutDragsLeavesTheMotionToTheHeldOne",
                   {down9, moved(20, 0), down4, moved(25, 0), up4, up9},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::stays},
                    {true, Kept::drop}},
                   {"9 Drag right"}},
        MotionCase{"AnEmergencyPressOfTheButtonGivesTheMotionBack",
                   {down9, moved(20, 0), {Type::otherMouseDown, 9, allFour}, moved(0, -45)},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {false, Kept::giveBack},
                    {false, Kept::stays}}},
        MotionCase{"AnEmergencyClickGivesTheMotionBack",
                   {down9, moved(20, 0), {Type::leftMouseDown, 0, allFour}, moved(0, -45), up9},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {false, Kept::giveBack},
                    {false, Kept::stays},
                    {true, Kept::stays}}},
        MotionCase{"ATapNoticeGivesTheMotionBack",
                   {down9, moved(20, 0), {Type::tapDisabledByTimeout, 0}, moved(0, -45)},
                   {{true, Kept::stays},
                    {true, Kept::stays},
                    {false, Kept::giveBack},
                    {false, Kept::stays}}},
        MotionCase{"DetectionSwallowsNothing",
                   {down9, moved(0, -45), up9},
                   {{false, Kept::stays}, {false, Kept::stays}, {false, Kept::stays}},
                   {},
                   true,
                   {"9 Drag up"}},
        MotionCase{"DetectionReportsTheCrossingOnce",
                   {down9, moved(0, -20), moved(0, -25), moved(0, -100), moved(300, 0), up9},
                   {passes, passes, passes, passes, passes, passes},
                   {},
                   true,
                   {"9 Drag up"}},
        MotionCase{"DetectionReportsAButtonWithoutRules",
                   {down8, moved(-45, 10), up8},
                   {passes, passes, passes},
                   {},
                   true,
                   {"8 Drag left"}},
        MotionCase{"DetectionLeavesThePrimaryButtonsDragsAlone",
                   {{Type::leftMouseDown, 0}, moved(100, 0), {Type::leftMouseUp, 0}},
                   {passes, passes, passes},
                   {},
                   true},
        MotionCase{"DetectionReportsNoTie",
                   {down8, moved(30, 30), moved(100, 0), up8},
                   {passes, passes, passes, passes},
                   {},
                   true},
        MotionCase{"DetectionStartsAfreshAtEachPress",
                   {down8, moved(30, 0), down9, moved(0, 30), moved(0, 15), up9, up8, down8,
                    moved(45, 0), up8, moved(-100, 0)},
                   {passes, passes, passes, passes, passes, passes, passes, passes, passes,
                    passes, passes},
                   {},
                   true,
                   {"9 Drag down", "8 Drag right"}}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

// The crossing is the one post motion makes; the frames before and after it wake nobody.
TEST(Input, OnlyTheCrossingIsPosted) {
    InputRun run;
    run.input->update(dragging(), "*", false);
    run.input->report(false);
    ASSERT_TRUE(run.input->start());
    run.send(Type::otherMouseDown, 9);
    std::vector<TapDecision::Runs> runs;
    // Frames of 10 up add to 10, 20, 30 and 40. The fourth reaches the distance and posts; the
    // last two belong to a drag already decided.
    for (int frame = 0; frame < 6; ++frame) {
        MouseEvent motion{0, 0, 0};
        motion.dy = -10;
        (void)run.tap.deliver(Type::mouseMoved, motion);
        runs.push_back(run.tap.runs);
    }
    EXPECT_EQ(runs, (std::vector<TapDecision::Runs>{Runs::nowhere, Runs::nowhere, Runs::nowhere,
                                                    Runs::posted, Runs::nowhere, Runs::nowhere}));
}

std::vector<std::size_t> everyButtonButThePrimary() {
    std::vector<std::size_t> buttons;
    for (std::size_t button = 1; button <= Input::maxButton; ++button) buttons.push_back(button);
    return buttons;
}

// The tap follows the buttons some profile maps a drag of, and none while nothing is remapped;
// detection follows every button but the primary, to show its drags.
TEST(Input, FollowsTheButtonsAnyProfileDrags) {
    Config config = dragging();
    // Three changes try what counts as mapping a drag: native on 11 does not, disabled on 12 does,
    // and 9 stays followed because the global profile still drags it after the application turns
    // its drag up back to native.
    config.profiles.at("*").rules["11/Drag down"] = Action::native();
    config.profiles.at("org.example.app").rules["12/Drag down"] = Action::disabled();
    config.profiles.at("org.example.app").rules["9/Drag up"] = Action::native();
    struct Row {
        const char* name;
        bool setup, detecting;
        std::vector<std::size_t> followed;
    };
    const Row rows[] = {
        {"Mapped", true, false, {9, 10, 12}},
        {"NotSetUp", false, false, {}},
        {"Detecting", true, true, everyButtonButThePrimary()},
    };
    for (const auto& row : rows) {
        InputRun run;
        config.setup = row.setup;
        run.input->update(config, "*", row.detecting);
        ButtonSet expected;
        for (auto button : row.followed) expected.set(button);
        EXPECT_EQ(run.tap.followed, expected) << row.name;
        // Follow and grab go to the tap in pairs. One sent without the other would leave the tap
        // with sets from two different configurations.
        EXPECT_EQ(run.tap.follows, run.tap.grabs) << row.name;
    }
}

TEST(Input, TapNoticeDropsHeldPressesAndResetsOnce) {
    // Both notices are handled alike. Releases may go unseen while the tap is off, so held presses
    // are forgotten rather than left held for good.
    for (const Type notice : {Type::tapDisabledByTimeout, Type::tapDisabledByUserInput}) {
        InputRun run;
        run.input->update(mapped(), "*", false);
        ASSERT_TRUE(run.input->start());
        EXPECT_TRUE(run.send(Type::otherMouseDown, 4));
        // Taken as a baseline, so the test does not depend on whether starting enables the tap.
        const int enables = run.tap.enables;
        EXPECT_FALSE(run.send(notice, 0));
        // The tap is switched back on during the delivery and not at the drain, so a busy main
        // thread does not keep it off.
        EXPECT_EQ(run.tap.enables, enables + 1);
        EXPECT_EQ(run.resets, 0);  // only on the main thread
        run.scheduler.drain();
        EXPECT_EQ(run.resets, 1);

        EXPECT_FALSE(run.send(Type::otherMouseDragged, 4));
        EXPECT_FALSE(run.send(Type::otherMouseUp, 4));
        run.scheduler.drain();
        // The press was posted before the notice and still arrives. Its drag and release come
        // after, with nothing held, so they pass untold.
        EXPECT_EQ(run.told, std::vector<std::string>{"4 25 2"});
        EXPECT_EQ(run.resets, 1);
    }
}

TEST(Input, StartTwiceOnlyEnablesTheRunningTap) {
    InputRun run;
    EXPECT_TRUE(run.input->start());
    EXPECT_TRUE(run.input->start());
    EXPECT_EQ(run.tap.starts, 1);
    // The one call belongs to the second start; the first gets its tap running without it.
    EXPECT_EQ(run.tap.enables, 1);
}

TEST(Input, StartFailsWhenThePlatformRefuses) {
    InputRun run;
    run.tap.refuse = true;
    EXPECT_FALSE(run.input->start());
    EXPECT_FALSE(run.tap.running());
    run.tap.refuse = false;
    // A refused start leaves no tap running, so the next try asks the platform again instead of
    // enabling a tap that is not there.
    EXPECT_TRUE(run.input->start());
    EXPECT_EQ(run.tap.starts, 2);
}

TEST(Input, StopThenStartForgetsHeldPresses) {
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    EXPECT_TRUE(run.send(Type::otherMouseDown, 4));
    run.input->stop();
    EXPECT_FALSE(run.tap.running());
    run.input->stop();  // safe when nothing runs
    ASSERT_TRUE(run.input->start());
    EXPECT_EQ(run.tap.starts, 2);
    // Passes although its press was swallowed before the stop: what was held is forgotten, since a
    // release could have gone unseen while no tap ran.
    EXPECT_FALSE(run.send(Type::otherMouseUp, 4));
    run.scheduler.drain();
    // The press was posted before the stop and is still told; stopping does not empty the queue.
    EXPECT_EQ(run.told, std::vector<std::string>{"4 25 2"});
}

TEST(Input, RestartsWhenTheTapWentInvalid) {
    InputRun run;
    ASSERT_TRUE(run.input->start());
    // Ends the tap without the input taking part. start has to ask the tap whether it runs and
    // cannot rely on having started it once.
    run.tap.invalidate();
    EXPECT_TRUE(run.input->start());
    EXPECT_EQ(run.tap.starts, 2);
}

TEST(Input, QueuedCallbacksDoNothingOnceTheInputIsGone) {
    // The scheduler, the tap and the counter outlive the input, so the queue can be drained after
    // it is gone. A press and a notice wait there, one meant for receive and one for reset, and
    // neither may reach its callback.
    ManualScheduler scheduler;
    FakeTap tap;
    int told = 0;
    {
        auto input = Input::create(scheduler, tap);
        input->receive = [&](const Press&, Type, double) { ++told; };
        input->reset = [&] { ++told; };
        ASSERT_TRUE(input->start());
        (void)tap.deliver(Type::otherMouseDown, MouseEvent{4, 0, 0});
        (void)tap.deliver(Type::tapDisabledByTimeout, MouseEvent{});
    }
    EXPECT_FALSE(tap.running());  // the input stops its tap when it goes
    scheduler.drain();
    EXPECT_EQ(told, 0);
}

TEST(Input, CallbacksRunWithoutTheLock) {
    // A callback that takes the lock itself (update, or a whole event) would deadlock if it ran
    // under it.
    InputRun run;
    run.input->update(mapped(), "*", false);
    ASSERT_TRUE(run.input->start());
    int calls = 0;
    // Replaces the recorder of InputRun. The drag delivered inside belongs to the held press and
    // is answered without being told, so receive is not entered again and calls stays at 1.
    run.input->receive = [&](const Press&, Type, double) {
        ++calls;
        run.input->update(mapped(), "*", false);
        (void)run.tap.deliver(Type::otherMouseDragged, MouseEvent{4, 0, 0});
    };
    run.send(Type::otherMouseDown, 4);
    run.scheduler.drain();
    EXPECT_EQ(calls, 1);
}

TEST(Input, UpdatesFromTheMainThreadNeverSplitAPress) {
    // The tap thread decides while the main thread keeps switching the mapping of button 4 on
    // and off: each release must follow its own press, and every event is told once.
    InputRun run;
    Config on = mapped();
    Config off = mapped();
    // The profile in force is *, so clearing its rules unmaps 4 even though the application keeps
    // its own.
    off.profiles.at("*").rules.clear();
    run.input->update(on, "*", false);
    ASSERT_TRUE(run.input->start());

    constexpr int presses = 2000;
    // A plain int is enough: the tap thread alone changes it, and it is read after join, which
    // puts the two in order.
    int split = 0;
    std::thread tap([&] {
        for (int i = 0; i < presses; ++i) {
            const bool down = *run.tap.deliver(Type::otherMouseDown, MouseEvent{4, 0, 0});
            const bool drag = *run.tap.deliver(Type::otherMouseDragged, MouseEvent{4, 0, 0});
            const bool up = *run.tap.deliver(Type::otherMouseUp, MouseEvent{4, 0, 0});
            if (down != up || down != drag) ++split;
        }
    });
    for (int i = 0; i < 200; ++i) {
        // i starts at 0, so off comes first and the mapping changes with each turn. The drain
        // after it has the main thread taking posts while more may arrive.
        run.input->update(i % 2 ? on : off, "*", false);
        run.scheduler.drain();
    }
    tap.join();
    // Takes what was posted after the loop's last drain, as the tap thread may have gone on
    // sending until the join.
    run.scheduler.drain();
    EXPECT_EQ(split, 0);
    // Down and up are told for each of the 2000 presses, mapped or not, because reporting was left
    // on, and drags are not. That makes 4000 lines.
    EXPECT_EQ(run.told.size(), 2u * presses);
}

}  // namespace
}  // namespace vostrel
