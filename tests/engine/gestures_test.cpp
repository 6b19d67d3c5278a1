/*
 * Tests how presses, releases and motion of mouse buttons turn into actions, first as a table of
 * timed scripts and then with direct calls. For the table, a Runner feeds events to a fake tap;
 * the input decides and posts, the drained scheduler hands the result to the gestures, and what
 * they perform is logged with the clock's time. Two times matter throughout: the stamp on an
 * event, which decides intervals and durations, and the manual clock, on which handling and timers
 * run. The later tests skip the input and look at sessions, waiting clicks, timers and lifetime.
 */
#include "engine/gestures.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/input.hpp"
#include "engine_script.hpp"
#include "fakes/fake_tap.hpp"
#include "manual_scheduler.hpp"

namespace vostrel {
namespace {

using testing::eventSeconds;
using testing::letterRules;
using testing::ManualScheduler;

// One row: the rules every press carries unless a step says otherwise, the steps, and what is
// performed, as "<letter><button>@<ms on the main thread>".
//
// Steps: "d4@100" press of button 4 at 100 ms; "u4@300" its release; "m30,-5@200" the pointer
// moving 30 right and 5 up at 200 ms; "d4@100:150" an event at 100 ms handled at 150 ms (the
// main thread was busy); "d4@200=CL" a press carrying other rules ("d4@200=" none at all);
// "c@300" cancel; "w@900" only let time pass. Every press carries a configuration with the
// row's duration, interval and drag distance. The events go through the input, as the tap hands
// them over, and what it posts reaches the gestures when the event is handled. After the last
// step the clock runs on for five seconds.
struct Script {
    // Also the test's name in GoogleTest, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    const char* rules;
    const char* steps;
    const char* performed;
    // These three are positional, so a row with its own distance has to write duration and
    // interval first, as in 0.55, 0.28, 100.
    double duration = 0.55;
    double interval = 0.28;
    std::int64_t distance = Config::defaultDistance;
};

// Wires an input and gestures to a fake tap and a manual clock, then plays one script. The clock
// and the log are not reset, so another script needs another Runner.
class Runner {
public:
    explicit Runner(const std::string& rules, double duration = 0.55, double interval = 0.28,
                    std::int64_t distance = Config::defaultDistance)
        : rules_(rules) {
        // Without this the input would remap nothing, and presses would reach the gestures with no
        // rules.
        base_.setup = true;
        base_.duration = duration;
        base_.interval = interval;
        base_.distance = distance;
        // Logs the clock at the moment of performing, not the stamp of an event: the press
        // d4@381:400 that settles a waiting click logs C4@400.
        gestures_->perform = [this](const Action& action) {
            const auto* preset = action.as<Action::Preset>();
            log_.push_back((preset ? preset->name : std::string("?")) + "@" +
                           std::to_string(now()));
        };
        // The release passes on its own time, since the press it comes with still holds the time
        // the button went down.
        input_->receive = [this](const Press& press, MouseEventType type, double time) {
            if (isPress(type))
                gestures_->down(press);
            else
                gestures_->up(press.button, time);
        };
        input_->dragged = [this](std::int64_t button, Trigger direction) {
            gestures_->drag(button, direction);
        };
        (void)input_->start();
    }

    std::string run(const std::string& steps) {
        std::istringstream in(steps);
        std::string step;
        while (in >> step) apply(step);
        // Lets pending timers run out, such as the click of CD released at 100, which comes at
        // 380. The longest threshold in the rows is one second.
        scheduler_.advance(std::chrono::seconds(5));
        std::string joined;
        for (const auto& entry : log_) joined += (joined.empty() ? "" : " ") + entry;
        return joined;
    }

private:
    long now() const { return static_cast<long>(testing::msSinceStart(scheduler_.now()).count()); }

    void advanceTo(long ms) {
        if (ms > now()) scheduler_.advance(std::chrono::milliseconds(ms - now()));
    }

    // The row's rules on every button the rows use, `button` carrying its own.
    void configure(std::int64_t button, const std::string& rules) {
        // Starts from a copy of the base each time, so rules given to one press with = do not
        // linger into the next.
        Config config = base_;
        auto& global = config.profiles.at("*").rules;
        for (std::int64_t each = 2; each < 10; ++each)
            for (const auto& [trigger, action] :
                 letterRules(each == button ? rules : rules_, std::to_string(each)))
                global[ruleKey(each, trigger)] = action;
        input_->update(std::move(config), "*", false);
    }

    void deliver(MouseEventType type, const MouseEvent& event) {
        (void)tap_.deliver(type, event);
        // Runs what the input posted while the clock still stands at the step's handling time.
        scheduler_.drain();
    }

    // Splits a step into kind, operand, rules and times: d4@450:300= gives kind d, operand 4,
    // empty rules, event time 450 and handling time 300.
    void apply(const std::string& step) {
        const char kind = step[0];
        const auto at = step.find('@');
        const std::string what = step.substr(1, at - 1);
        std::string rest = step.substr(at + 1);
        std::string rules = rules_;
        // An = with nothing after it means no rules at all; without an = the row's own rules stay.
        if (const auto equals = rest.find('='); equals != std::string::npos) {
            rules = rest.substr(equals + 1);
            rest = rest.substr(0, equals);
        }
        // stol stops at the colon, so 100:150 reads as 100 here. Without a colon the two times are
        // the same.
        long event = std::stol(rest);
        long handled = event;
        if (const auto colon = rest.find(':'); colon != std::string::npos)
            handled = std::stol(rest.substr(colon + 1));
        advanceTo(handled);
        MouseEvent mouse;
        mouse.timestamp = static_cast<std::uint64_t>(event) * 1'000'000u;
        switch (kind) {
            case 'd':
                mouse.button = std::stoll(what);
                // The rules must be in place before the press is delivered, because the input
                // decides at the press. Releases and motion configure nothing and follow the press
                // they belong to.
                configure(mouse.button, rules);
                deliver(MouseEventType::otherMouseDown, mouse);
                break;
            case 'u':
                mouse.button = std::stoll(what);
                deliver(MouseEventType::otherMouseUp, mouse);
                break;
            case 'm': {
                // m30,-5 gives 30 to the right and 5 up: y grows downwards.
                const auto comma = what.find(',');
                mouse.dx = std::stod(what.substr(0, comma));
                mouse.dy = std::stod(what.substr(comma + 1));
                deliver(MouseEventType::mouseMoved, mouse);
                break;
            }
            case 'c':
                // Goes straight to the gestures, so the input still holds the button. A later u4
                // is delivered as usual, and the gestures then have no session for it.
                gestures_->cancel();
                break;
            case 'w':
                break;
            default:
                FAIL() << "unknown step " << step;
        }
    }

    // The scheduler and the tap come before the input and the gestures, which are built on them
    // and, destruction running backwards, go away first.
    ManualScheduler scheduler_;
    testing::FakeTap tap_;
    std::shared_ptr<Input> input_ = Input::create(scheduler_, tap_);
    std::shared_ptr<Gestures> gestures_ = Gestures::create(scheduler_);
    std::string rules_;
    Config base_;
    std::vector<std::string> log_;
};

// GoogleTest finds this through the type's namespace and prints the name instead of the bytes of
// the struct.
void PrintTo(const Script& script, std::ostream* out) {
    *out << script.name;
}

class GestureScript : public ::testing::TestWithParam<Script> {};

// The whole log is compared as one string, so an extra action, a lacking one, a wrong time or a
// wrong order fails the row.
TEST_P(GestureScript, PerformsExactlyTheExpectedActions) {
    const Script& script = GetParam();
    Runner runner(script.rules, script.duration, script.interval, script.distance);
    EXPECT_EQ(runner.run(script.steps), script.performed) << script.steps;
}

// Stamps decide, the clock performs. In d4@0 u4@100:200 d4@381:400 the timer of the waiting click
// is set at 200 and would run at 480, but the second press is stamped 281 ms after the release,
// over the 280 allowed, so the click is performed as that press is handled, at 400. The release at
// 450 then waits 280 more and gives 730. For drags the length of the summed motion counts: 30,-20
// is about 36 and stays a click, 0,-40 crosses, and the larger axis names the direction.
const Script scripts[] = {
    // Only a single click: at the press, whatever follows.
    {"lone_click_fires_at_press", "C", "d4@0 u4@100", "C4@0"},
    {"lone_click_held_long_is_one_click", "C", "d4@0 u4@2000", "C4@0"},
    {"lone_click_twice_is_two_clicks", "C", "d4@0 u4@50 d4@100 u4@150", "C4@0 C4@100"},
    // Click with another interaction: at the release.
    {"click_and_long_released_early", "CL", "d4@0 u4@100", "C4@100"},
    {"click_and_hold_released_early", "CH", "d4@0 u4@100", "C4@100"},
    // Click with double: interval after the release when no second press follows.
    {"click_with_double_waits_interval", "CD", "d4@0 u4@100", "C4@380"},
    {"click_with_double_still_waits_at_379", "CD", "d4@0 u4@100 w@379", "C4@380"},
    {"double_click", "CD", "d4@0 u4@100 d4@200 u4@300", "D4@300"},
    {"second_press_at_exactly_interval_counts", "CD", "d4@0 u4@100:110 d4@380:385 u4@450",
     "D4@450"},
    // 1.1 s - 0.82 s is a little more than 0.28 in binary floating point; it still counts.
    {"second_press_at_exactly_interval_despite_rounding", "CD",
     "d4@700 u4@820:830 d4@1100:1105 u4@1150", "D4@1150"},
    {"second_press_after_interval_handled_before_timer", "CD", "d4@0 u4@100:200 d4@381:400 u4@450",
     "C4@400 C4@730"},
    {"second_press_after_timer_ran_starts_afresh", "CD", "d4@0 u4@100 d4@500 u4@550",
     "C4@380 C4@830"},
    {"buttons_wait_independently", "CD", "d4@0 u4@100 d5@150 u5@200", "C4@380 C5@480"},
    {"second_button_does_not_hurry_the_first", "CD", "d4@0 u4@100 d5@150 u5@200 d5@250 u5@300",
     "D5@300 C4@380"},
    {"only_double_single_click_does_nothing", "D", "d4@0 u4@100", ""},
    {"only_double_double_click", "D", "d4@0 u4@100 d4@200 u4@300", "D4@300"},
    {"rules_changed_between_presses", "CD", "d4@0 u4@100 d4@200=CL u4@300", "C4@200 C4@300"},
    {"unmapped_press_inside_interval_performs_waiting_click", "CD", "d4@0 u4@100 d4@200= u4@250",
     "C4@200"},
    {"unmapped_press_outside_interval_performs_waiting_click", "CD",
     "d4@0 u4@100:200 d4@450:300= u4@500", "C4@300"},
    {"click_with_double_held_long_is_deferred_click", "CD", "d4@0 u4@1000", "C4@1280"},
    // Long press: once, at the threshold; the release does nothing.
    {"long_fires_at_threshold", "L", "d4@0 u4@2000", "L4@550"},
    {"long_released_early_does_nothing", "L", "d4@0 u4@100", ""},
    {"long_released_at_549_does_nothing", "L", "d4@0 u4@549", ""},
    {"long_and_hold_long_wins", "LH", "d4@0 u4@1000", "L4@550"},
    {"click_long_hold_held_long", "CLH", "d4@0 u4@1000", "L4@550"},
    {"release_at_exactly_duration_before_timer_performs_long_once", "L", "d4@0:10 u4@550:555",
     "L4@555"},
    // 0.57 s - 0.02 s is a little less than 0.55 in binary floating point; it still counts.
    {"release_at_exactly_duration_despite_rounding", "H", "d4@20 u4@570", "H4@570"},
    // Click and hold: at the release after the threshold.
    {"hold_fires_at_release", "H", "d4@0 u4@600", "H4@600"},
    {"hold_at_exactly_duration", "H", "d4@0 u4@550", "H4@550"},
    {"hold_released_early_does_nothing", "H", "d4@0 u4@500", ""},
    {"click_and_hold_held_long", "CH", "d4@0 u4@700", "H4@700"},
    // A second press held for the threshold gives long or hold instead of the double.
    {"second_press_held_gives_long", "CDL", "d4@0 u4@100 d4@200 u4@900", "L4@750"},
    {"second_press_held_gives_hold", "CDH", "d4@0 u4@100 d4@200 u4@900", "H4@900"},
    {"second_press_short_gives_double_with_long_mapped", "CDL", "d4@0 u4@100 d4@200 u4@300",
     "D4@300"},
    // Cancel drops everything.
    {"cancel_drops_waiting_click", "CD", "d4@0 u4@100 c@200", ""},
    {"cancel_drops_long_timer", "L", "d4@0 c@100 u4@700", ""},
    {"cancel_during_second_press", "CD", "d4@0 u4@100 d4@200 c@250 u4@300", ""},
    // Lost releases.
    {"press_again_without_release_replaces_session", "CL", "d4@0 d4@300 u4@400", "C4@400"},
    {"press_again_without_release_new_long", "CL", "d4@0 d4@300 u4@1000", "L4@850"},
    {"lone_click_after_lost_release_forgets_old_session", "C", "d4@0=CL d4@100 u4@200", "C4@100"},
    {"release_without_press_does_nothing", "C", "u4@100", ""},
    {"empty_rules_do_nothing", "", "d4@0 u4@100 d4@150 u4@700", ""},
    // The thresholds are the press's own.
    {"long_at_the_duration_of_the_press", "L", "d4@0 u4@2000", "L4@1000", 1.0},
    {"hold_before_the_duration_of_the_press", "H", "d4@0 u4@700", "", 1.0},
    {"hold_at_the_duration_of_the_press", "H", "d4@0 u4@1000", "H4@1000", 1.0},
    {"click_waits_the_interval_of_the_press", "CD", "d4@0 u4@100", "C4@600", 0.55, 0.5},
    {"double_within_the_interval_of_the_press", "CD", "d4@0 u4@100 d4@550 u4@600", "D4@600", 0.55,
     0.5},
    {"no_double_after_the_interval_of_the_press", "CD", "d4@0 u4@100:200 d4@250 u4@300",
     "C4@250 C4@400", 0.55, 0.1},
    // Drags: the motion of a held press, once it reaches the distance, decides at that crossing;
    // the drag's action comes at the release, and nothing else does.
    {"move_under_distance_stays_a_click", "C^v<>", "d4@0 m30,-20@50 u4@100", "C4@100"},
    {"drag_up", "C^v<>", "d4@0 m0,-40@50 u4@100", "^4@100"},
    {"drag_down", "C^v<>", "d4@0 m0,45@50 u4@100", "v4@100"},
    {"drag_left", "C^v<>", "d4@0 m-45,0@50 u4@100", "<4@100"},
    {"drag_right", "C^v<>", "d4@0 m45,0@50 u4@100", ">4@100"},
    {"drag_sums_the_frames", "C^v<>", "d4@0 m10,-10@20 m10,-15@40 m5,-20@60 u4@100", "^4@100"},
    {"diagonal_larger_axis_up", "C^v<>", "d4@0 m30,-35@50 u4@100", "^4@100"},
    {"diagonal_larger_axis_left", "C^v<>", "d4@0 m-35,30@50 u4@100", "<4@100"},
    {"diagonal_tie_is_no_gesture", "C^v<>", "d4@0 m30,-30@50 u4@100", "C4@100"},
    {"direction_is_decided_once_at_the_crossing", "C^v<>", "d4@0 m45,0@50 m0,-200@60 u4@100",
     ">4@100"},
    {"unmapped_direction_stays_a_click", "C^", "d4@0 m45,0@50 m0,-200@60 u4@100", "C4@100"},
    {"only_drags_short_move_does_nothing", "^", "d4@0 m10,0@50 u4@100", ""},
    {"only_drags_drag", "^", "d4@0 m0,-50@50 u4@100", "^4@100"},
    {"lone_click_is_not_followed", "C", "d4@0 m0,-50@50 u4@100", "C4@0"},
    {"drag_of_the_press_distance", "C^", "d4@0 m0,-60@50 u4@100", "C4@100", 0.55, 0.28, 100},
    {"drag_past_the_press_distance", "C^", "d4@0 m0,-100@50 u4@100", "^4@100", 0.55, 0.28, 100},
    // With a long press or a hold: crossed first, the drag wins; the long press first, no drag.
    {"drag_before_long_press_wins", "L^", "d4@0 m0,-45@300 u4@1000", "^4@1000"},
    {"drag_before_hold_wins", "H^", "d4@0 m0,-45@300 u4@1000", "^4@1000"},
    {"long_press_before_drag_wins", "L^", "d4@0 m0,-45@600 u4@1000", "L4@550"},
    {"hold_before_drag_wins", "H^", "d4@0 m0,-45@600 u4@1000", "H4@1000"},
    {"crossing_at_the_threshold_is_no_drag", "CH^", "d4@0 m0,-45@550 u4@1000", "H4@1000"},
    {"long_timer_ran_before_the_crossing_was_handled", "L^", "d4@0 m0,-45@540:600 u4@1000",
     "L4@550"},
    {"without_long_or_hold_a_late_crossing_drags", "C^", "d4@0 m0,-45@900 u4@1000", "^4@1000"},
    // Inside a double-click window: the second press drags, after the first click.
    {"second_press_drags_after_the_first_click", "CD^", "d4@0 u4@100 d4@200 m0,-45@250 u4@300",
     "C4@250 ^4@300"},
    {"second_press_moving_a_little_is_a_double", "CD^", "d4@0 u4@100 d4@200 m10,0@250 u4@300",
     "D4@300"},
    {"first_press_drags_then_a_fresh_click", "CD^", "d4@0 m0,-45@50 u4@100 d4@200 u4@250",
     "^4@100 C4@530"},
    // The motion belongs to the last press with drag rules.
    {"motion_follows_the_last_press_with_drags", "C^", "d4@0 d5@20 m0,-45@50 u5@80 u4@100",
     "^5@80 C4@100"},
    {"cancel_drops_the_drag", "C^", "d4@0 m0,-45@50 c@60 u4@100", ""},
};

INSTANTIATE_TEST_SUITE_P(Rows, GestureScript, ::testing::ValuesIn(scripts),
                         [](const auto& info) { return std::string(info.param.name); });

// A press as the input would hand it over, for calling the gestures directly. It sets no
// configuration, so a test that needs thresholds of its own adds one.
Press pressOf(std::int64_t button, const std::string& rules, std::int64_t ms) {
    Press press;
    press.button = button;
    press.rules = letterRules(rules);
    press.time = eventSeconds(ms);
    return press;
}

// Interleaves two buttons: 4 is released at 100 and 5 at 200, so their clicks are due at 380 and
// 480. With one wait shared by both, the second button would disturb the first.
TEST(Gestures, ButtonsAreRecognisedIndependently) {
    ManualScheduler scheduler;
    auto gestures = Gestures::create(scheduler);
    std::vector<std::pair<std::string, long>> performed;
    gestures->perform = [&](const Action& action) {
        performed.emplace_back(action.as<Action::Preset>()->name,
                               testing::msSinceStart(scheduler.now()).count());
    };
    auto four = pressOf(4, "CD", 0);
    four.rules[Trigger::click] = Action::preset("four");
    auto five = pressOf(5, "CD", 150);
    five.rules[Trigger::click] = Action::preset("five");

    gestures->down(four);
    // The clock is moved by hand to match the stamps given to down and up, since timers run on the
    // clock and not on the stamps.
    scheduler.advance(std::chrono::milliseconds(100));
    gestures->up(4, eventSeconds(100));
    scheduler.advance(std::chrono::milliseconds(50));
    gestures->down(five);
    scheduler.advance(std::chrono::milliseconds(50));
    gestures->up(5, eventSeconds(200));
    scheduler.advance(std::chrono::seconds(2));

    const std::vector<std::pair<std::string, long>> expected{{"four", 380}, {"five", 480}};
    EXPECT_EQ(performed, expected);
}

TEST(Gestures, CancelLeavesNoTimerRunning) {
    ManualScheduler scheduler;
    auto gestures = Gestures::create(scheduler);
    gestures->down(pressOf(4, "CDL", 0));
    gestures->down(pressOf(5, "CD", 0));
    gestures->up(5, eventSeconds(10));
    // One timer is the long press of 4, still held; the other is the click of 5, waiting for a
    // second press.
    EXPECT_EQ(scheduler.pendingTimers(), 2u);
    gestures->cancel();
    EXPECT_EQ(scheduler.pendingTimers(), 0u);
    EXPECT_TRUE(gestures->sessions().empty());
    EXPECT_TRUE(gestures->pending().empty());
}

// The counter outlives the gestures, so a timer that still performed something after them would
// show. Two seconds pass both the long press at 550 and the end of the waiting click.
TEST(Gestures, TimersDoNothingOnceTheObjectIsGone) {
    ManualScheduler scheduler;
    int performed = 0;
    {
        auto gestures = Gestures::create(scheduler);
        gestures->perform = [&](const Action&) { ++performed; };
        gestures->down(pressOf(4, "L", 0));
        gestures->down(pressOf(5, "CD", 0));
        gestures->up(5, eventSeconds(10));
    }
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_EQ(performed, 0);
}

TEST(Gestures, TimerDoesNotKeepTheObjectAlive) {
    ManualScheduler scheduler;
    auto gestures = Gestures::create(scheduler);
    std::weak_ptr<Gestures> weak = gestures;
    gestures->down(pressOf(4, "L", 0));
    gestures.reset();
    // Checked before time passes: a timer holding a shared pointer would keep the object alive
    // until it ran.
    EXPECT_TRUE(weak.expired());
}

// Walks one button through held, waiting for a second press, held again as the second, and fired.
// The clock stands still until the last step, so the stamps alone pair the two presses.
TEST(Gestures, StatesFollowTheTable) {
    ManualScheduler scheduler;
    auto gestures = Gestures::create(scheduler);
    gestures->down(pressOf(4, "CDL", 0));
    ASSERT_EQ(gestures->sessions().count(4), 1u);
    EXPECT_FALSE(gestures->sessions().at(4).second);
    EXPECT_TRUE(gestures->sessions().at(4).timer.has_value());

    gestures->up(4, eventSeconds(100));
    EXPECT_TRUE(gestures->sessions().empty());
    ASSERT_EQ(gestures->pending().count(4), 1u);
    EXPECT_EQ(gestures->pending().at(4).released, eventSeconds(100));

    gestures->down(pressOf(4, "CDL", 200));
    EXPECT_TRUE(gestures->pending().empty());
    EXPECT_TRUE(gestures->sessions().at(4).second);

    // The second press set its long press timer with the clock still at 0, so 600 ms pass the
    // threshold of 550. The session is still there after firing, marked as fired.
    scheduler.advance(std::chrono::milliseconds(600));
    EXPECT_TRUE(gestures->sessions().at(4).fired);
}

TEST(Gestures, UsesTheThresholdsOfThePress) {
    ManualScheduler scheduler;
    auto gestures = Gestures::create(scheduler);
    std::vector<long> at;
    gestures->perform = [&](const Action&) {
        at.push_back(testing::msSinceStart(scheduler.now()).count());
    };
    Config config;
    config.duration = 1.0;
    config.interval = 0.5;
    auto press = pressOf(4, "L", 0);
    press.config = std::make_shared<const Config>(config);
    gestures->down(press);
    // One millisecond short of this press's 1.0 s, then exactly on it. With the 550 of the other
    // tests the action would already have come.
    scheduler.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(at.empty());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(at, std::vector<long>{1000});
}

}  // namespace
}  // namespace vostrel
