// The real engine under Xvfb with openbox: buttons injected with XTest, a test window that
// records what reaches it, and this program as the main program on the other end of the link.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

#include <linux/input-event-codes.h>

#include "engine_host.hpp"
#include "key_codes.hpp"
#include "model/chord.hpp"
#include "model/trigger.hpp"
#include "percentiles.hpp"
#include "platform/runtime/link_folder.hpp"
#include "platform/x11/ewmh.hpp"
#include "pointer_buttons.hpp"
#include "process_usage.hpp"
#include "test_window.hpp"
#include "window_test.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOSTREL_SANITIZED 1
#endif
#endif

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;
using Kind = TestWindow::Event::Kind;
using Clock = std::chrono::steady_clock;

constexpr auto wait = 5000ms;
constexpr std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, superL = 0xffeb;

Chord chord(std::uint16_t code, std::uint64_t flags) {
    return Chord{code, flags, "test"};
}

// A configuration that remaps: set up, with the given global rules.
Config mapped(std::map<std::string, Action> rules) {
    Config config;
    config.setup = true;
    config.duration = 0.3;
    config.interval = 0.2;
    config.profiles.at("*").rules = std::move(rules);
    return config;
}

std::string key(std::int64_t button, Trigger trigger) {
    return ruleKey(button, trigger);
}

class EngineTest : public WindowTest {
protected:
    void TearDown() override { host_.shutdown(); }

    // Holds X button 9 (system 4) for `steps` moves by dx, dy, from a clean slate. The engine
    // follows the motion from its press on: false when it did not tell of the press.
    [[nodiscard]] bool dragNine(int dx, int dy, int steps) {
        window_.clear();
        host_.clearReceived();
        injector_.button(9, true);
        const bool told = host_.waitFor(EngineMessage::button(4, true));
        for (int step = 0; step < steps; ++step) injector_.moveBy(dx, dy);
        injector_.button(9, false);
        return told;
    }

    // Starts the engine with the configuration and waits for its first status.
    void start(const Config& config) {
        // An invalid configuration would silently run the engine with the defaults.
        ASSERT_TRUE(config.valid());
        host_.store(config);
        ASSERT_TRUE(host_.launch(session_->display())) << host_.error();
        ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)))
            << "no status from the engine";
    }

    bool keyArrives(std::uint32_t keycode, std::chrono::milliseconds timeout = wait) {
        return window_.waitFor(
            [&](const TestWindow::Event& e) {
                return e.kind == Kind::keyPress && e.detail == keycode;
            },
            timeout);
    }

    std::size_t count(const EngineMessage& message) const {
        return static_cast<std::size_t>(
            std::count(host_.received().begin(), host_.received().end(), message));
    }

    EngineHost host_;
};

TEST_F(EngineTest, CheckAnswersTrustedAndListening) {
    start(Config{});
    host_.clearReceived();
    host_.send(EngineMessage::check());
    EXPECT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
}

TEST_F(EngineTest, DefaultConfigurationPassesEveryButton) {
    start(Config{});
    for (std::uint8_t button : {3, 2, 8, 9, 10}) injector_.click(button);
    marker();
    for (std::uint32_t button : {3u, 2u, 8u, 9u, 10u}) {
        EXPECT_EQ(received(Kind::buttonPress, button), 1u) << button;
        EXPECT_EQ(received(Kind::buttonRelease, button), 1u) << button;
    }
}

TEST_F(EngineTest, MappedClickTypesItsChordAndTheButtonNeverArrives) {
    start(mapped({{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}));
    injector_.click(8);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::keyRelease && e.detail == 37; },
        wait));
    marker();
    std::vector<std::pair<Kind, std::uint32_t>> keys;
    for (const auto& e : window_.events())
        if (e.kind == Kind::keyPress || e.kind == Kind::keyRelease)
            keys.emplace_back(e.kind, e.detail);
    EXPECT_EQ(keys, (std::vector<std::pair<Kind, std::uint32_t>>{
                        {Kind::keyPress, xKeyCode(KEY_LEFTCTRL)},
                        {Kind::keyPress, xKeyCode(KEY_B)},
                        {Kind::keyRelease, xKeyCode(KEY_B)},
                        {Kind::keyRelease, xKeyCode(KEY_LEFTCTRL)}}));
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 0u);
}

// "Click a button" and "Scroll" reach the window as the real button and wheel would: the lone
// click at the press, while the side button is held, and the scroll at the release.
TEST_F(EngineTest, ClickAndScrollActionsReachTheWindowAsTheButtonAndTheWheel) {
    start(mapped({{key(3, Trigger::click), Action::click(2)},
                  {key(4, Trigger::click), Action::scroll(Action::Scroll::Direction::down, 2)},
                  {key(4, Trigger::long_), Action::disabled()}}));
    injector_.click(8);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 2; },
        wait));
    injector_.click(9);
    std::size_t notches = 0;
    ASSERT_TRUE(window_.waitFor(
        [&](const TestWindow::Event& e) {
            return e.kind == Kind::buttonRelease && e.detail == 5 && ++notches == 2;
        },
        wait));
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 2), 1u);
    EXPECT_EQ(received(Kind::buttonPress, 5), 2u);
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonPress, 9), 0u);
    EXPECT_TRUE(std::none_of(host_.received().begin(), host_.received().end(),
                             [](const EngineMessage& m) { return m.is<EngineMessage::Error>(); }));
}

// A held side button with drags: motion past the distance performs the direction's action at
// the release, a short move stays the click, and the button never reaches the window.
TEST_F(EngineTest, MotionWhileAButtonWithDragsIsHeldPerformsEachDirection) {
    start(mapped({{key(4, Trigger::click), Action::keys({chord(0x00, Chord::control)})},     // a
                  {key(4, Trigger::dragUp), Action::keys({chord(0x0D, Chord::control)})},    // w
                  {key(4, Trigger::dragDown), Action::keys({chord(0x01, Chord::control)})},  // s
                  {key(4, Trigger::dragLeft), Action::keys({chord(0x0C, Chord::control)})},  // q
                  {key(4, Trigger::dragRight), Action::keys({chord(0x02, Chord::control)})}}));
    struct Move {
        const char* name;
        int dx, dy;
        int key;
    };
    // With the window shown the engine tells of every press; the check's answer comes after
    // the engine has taken that in.
    host_.send(EngineMessage::visible(true));
    host_.clearReceived();
    host_.send(EngineMessage::check());
    ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
    const int far = static_cast<int>(Config::defaultDistance) / 4 + 1;  // four steps cross it
    for (const auto& move :
         {Move{"up", 0, -far, KEY_W}, Move{"down", 0, far, KEY_S}, Move{"left", -far, 2, KEY_Q},
          Move{"right", far, -2, KEY_D}, Move{"short", 2, 2, KEY_A}}) {
        SCOPED_TRACE(move.name);
        ASSERT_TRUE(dragNine(move.dx, move.dy, 4));
        EXPECT_TRUE(keyArrives(xKeyCode(move.key)));
        marker();
        for (int other : {KEY_A, KEY_W, KEY_S, KEY_Q, KEY_D}) {
            const std::size_t expected = other == move.key ? 1 : 0;
            EXPECT_EQ(received(Kind::keyPress, xKeyCode(other)), expected) << other;
        }
        EXPECT_EQ(received(Kind::buttonPress, 9), 0u);
        const auto [x, y] = window_.centre();
        injector_.move(x, y);
    }
}

TEST_F(EngineTest, UnmappedButtonAndPrimaryPass) {
    start(mapped({{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}));
    injector_.click(9);
    injector_.click(3);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 9), 1u);
    EXPECT_EQ(received(Kind::buttonPress, 3), 1u);
    EXPECT_EQ(received(Kind::buttonPress, 1), 1u);
    EXPECT_EQ(received(Kind::buttonRelease, 1), 1u);
}

// While one button is held, every further press has exactly one effect: its action or its
// native click, never both, never neither. X button 9 and 8 are mapped (a click each types a
// chord), 10 is not.
struct HeldCase {
    const char* name;
    std::vector<std::pair<std::uint8_t, bool>> steps;  // X button, down
    std::size_t c, b;                                  // chords typed: Ctrl+C for 9, Ctrl+B for 8
    std::vector<std::pair<std::uint32_t, std::size_t>> clicks;  // X button → clicks arrived
};

void PrintTo(const HeldCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineHeld : public EngineTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(EngineHeld, EveryPressHasExactlyOneEffect) {
    const auto& row = GetParam();
    start(mapped({{key(4, Trigger::click), Action::keys({chord(0x08, Chord::control)})},
                  {key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}));
    // Waits until the window has seen at least n of an event.
    auto atLeast = [&](Kind kind, std::uint32_t detail, std::size_t n) {
        const auto deadline = Clock::now() + wait;
        while (received(kind, detail) < n) {
            if (Clock::now() >= deadline) return false;
            (void)window_.waitFor([](const TestWindow::Event&) { return true; }, 50ms);
        }
        return true;
    };
    constexpr std::size_t rounds = 3;
    for (std::size_t round = 0; round < rounds; ++round) {
        for (auto [button, down] : row.steps) injector_.button(button, down);
        injector_.sync();
        // Everything of the round has landed before the next one starts.
        for (auto [button, clicks] : row.clicks)
            ASSERT_TRUE(atLeast(Kind::buttonRelease, button, clicks * (round + 1)))
                << "round " << round << ", button " << button;
        ASSERT_TRUE(atLeast(Kind::keyRelease, xKeyCode(KEY_C), row.c * (round + 1)))
            << "round " << round;
        ASSERT_TRUE(atLeast(Kind::keyRelease, xKeyCode(KEY_B), row.b * (round + 1)))
            << "round " << round;
    }
    // A chord typed by mistake would come right after its press.
    std::this_thread::sleep_for(200ms);
    // The marker is looked for after everything seen so far.
    while (window_.waitFor([](const TestWindow::Event&) { return true; }, 0ms)) {
    }
    marker();
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_C)), row.c * rounds);
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_B)), row.b * rounds);
    for (std::uint32_t button : {1u, 8u, 9u, 10u}) {
        std::size_t clicks = 0;
        for (auto [b, n] : row.clicks)
            if (b == button) clicks = n;
        // The marker is one more primary click.
        const std::size_t expected = clicks * rounds + (button == 1 ? 1 : 0);
        EXPECT_EQ(received(Kind::buttonPress, button), expected) << "button " << button;
        EXPECT_EQ(received(Kind::buttonRelease, button), expected) << "button " << button;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EngineHeld,
    ::testing::Values(
        HeldCase{"MappedHeldThenUnmappedThenMapped",
                 {{9, true}, {10, true}, {10, false}, {8, true}, {8, false}, {9, false}},
                 1,
                 1,
                 {{10, 1}}},
        HeldCase{"MappedHeldThenPrimary",
                 {{9, true}, {1, true}, {1, false}, {9, false}},
                 1,
                 0,
                 {{1, 1}}},
        HeldCase{"PrimaryHeldThenMapped",
                 {{1, true}, {8, true}, {8, false}, {1, false}},
                 0,
                 0,
                 {{1, 1}, {8, 1}}},
        HeldCase{"UnmappedHeldThenMapped",
                 {{10, true}, {8, true}, {8, false}, {10, false}},
                 0,
                 0,
                 {{10, 1}, {8, 1}}},
        HeldCase{"MappedHeldThenMappedOverlapping",
                 {{9, true}, {8, true}, {9, false}, {8, false}},
                 1,
                 1,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Presses at an 8 kHz mouse's pace (one event every 125 µs), mapped, unmapped and primary
// mixed: every click arrives or types its chord. Then back to back with no gap at all: nothing
// is left down, every press that reached the window was released there, and no mapped press
// both arrived and typed its chord.
TEST_F(EngineTest, BurstsLoseNothingAndLeaveNothingDown) {
    // A preset's chord is sent at once; a key sequence would be paced and its queue bounded.
    start(mapped({{key(3, Trigger::click), Action::preset("Copy")}}));
    auto atLeast = [&](Kind kind, std::uint32_t detail, std::size_t n) {
        const auto deadline = Clock::now() + 2s;
        while (received(kind, detail) < n) {
            if (Clock::now() >= deadline) return false;
            (void)window_.waitFor([](const TestWindow::Event&) { return true; }, 50ms);
        }
        return true;
    };
    constexpr std::size_t rounds = 150;
    for (const auto gap : {125us, 0us}) {
        window_.clear();
        auto next = Clock::now();
        for (std::size_t round = 0; round < rounds; ++round) {
            for (std::uint8_t button : {1, 10, 8}) {
                for (bool down : {true, false}) {
                    // Sleeping to each deadline leaves the cores to the server and the engine.
                    std::this_thread::sleep_until(next);
                    injector_.button(button, down);
                    next += gap;
                }
            }
        }
        injector_.sync();
        if (gap.count() > 0) {
            EXPECT_TRUE(atLeast(Kind::buttonRelease, 1, rounds));
            EXPECT_TRUE(atLeast(Kind::buttonRelease, 10, rounds));
            EXPECT_TRUE(atLeast(Kind::keyRelease, xKeyCode(KEY_C), rounds));
        }
        // Wait for the engine to have answered everything.
        while (window_.waitFor([](const TestWindow::Event&) { return true; }, 300ms)) {
        }
        marker();
        const auto held = pointerButtonsDown(injector_.connection());
        ASSERT_TRUE(held.has_value());
        EXPECT_EQ(held->count(), 0u) << "a button is left down, gap " << gap.count();
        for (std::uint32_t button : {1u, 10u, 8u})
            EXPECT_EQ(received(Kind::buttonPress, button), received(Kind::buttonRelease, button))
                << "button " << button << ", gap " << gap.count();
        // Faster than a device can report, the server may drop a release whose device has
        // pressed the same button again while a grab kept the pointer frozen, and the press
        // after it: then only nothing may be left down. What arrived is recorded.
        const std::size_t clicks = received(Kind::buttonPress, 8);
        const std::size_t chords = received(Kind::keyPress, xKeyCode(KEY_C));
        RecordProperty("gap_us_" + std::to_string(gap.count()),
                       "primary " + std::to_string(received(Kind::buttonPress, 1) - 1) +
                           ", unmapped " + std::to_string(received(Kind::buttonPress, 10)) +
                           ", mapped as clicks " + std::to_string(clicks) + ", as chords " +
                           std::to_string(chords) + " of " + std::to_string(rounds));
        if (gap.count() > 0) {
            EXPECT_EQ(received(Kind::buttonPress, 1), rounds + 1);  // and the marker
            EXPECT_EQ(received(Kind::buttonPress, 10), rounds);
            EXPECT_EQ(clicks, 0u);
            EXPECT_EQ(chords, rounds);
        }
        EXPECT_LE(clicks + chords, rounds) << "a mapped press did two things, gap " << gap.count();
    }
}

// Only what the configuration can keep is grabbed: another program can grab every other
// button, and every button while remapping is off.
TEST_F(EngineTest, OnlyMappedButtonsAreGrabbed) {
    auto grabbable = [&](std::uint8_t button) {
        return buttonGrabbable(injector_.connection(), injector_.root(), button);
    };
    Config config = mapped({{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})},
                            {key(4, Trigger::click), Action::native()}});
    config.profiles["org.example.Other"] =
        Profile{"Other", {{key(5, Trigger::hold), Action::disabled()}}};
    start(config);
    EXPECT_FALSE(grabbable(8));   // mapped globally
    EXPECT_FALSE(grabbable(10));  // mapped in another application's profile
    for (std::uint8_t button : {1, 2, 3, 9, 11}) EXPECT_TRUE(grabbable(button)) << int(button);

    config.enabled = false;
    host_.store(config);
    host_.clearReceived();
    host_.send(EngineMessage::settings());
    host_.send(EngineMessage::check());
    ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
    const auto deadline = Clock::now() + wait;
    while (!grabbable(8) && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(grabbable(8));
    EXPECT_TRUE(grabbable(10));
}

TEST_F(EngineTest, DoubleClickLongPressAndHoldGiveTheirActions) {
    start(mapped({
        {key(3, Trigger::click), Action::keys({chord(0x00, Chord::control)})},    // a
        {key(3, Trigger::double_), Action::keys({chord(0x0B, Chord::control)})},  // b
        {key(4, Trigger::long_), Action::keys({chord(0x08, Chord::control)})},    // c
        {key(5, Trigger::hold), Action::keys({chord(0x02, Chord::control)})},     // d
    }));
    injector_.click(8);
    injector_.click(8);
    EXPECT_TRUE(keyArrives(xKeyCode(KEY_B)));
    // The long press fires at the threshold, while the button is still down.
    injector_.button(9, true);
    EXPECT_TRUE(keyArrives(xKeyCode(KEY_C)));
    injector_.button(9, false);
    // Click and hold fires at a release after the threshold.
    injector_.button(10, true);
    std::this_thread::sleep_for(400ms);  // the user holds the button past the threshold
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_D)), 0u);
    injector_.button(10, false);
    EXPECT_TRUE(keyArrives(xKeyCode(KEY_D)));
    marker();
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_A)), 0u);
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_B)), 1u);
    for (std::uint32_t button : {8u, 9u, 10u}) EXPECT_EQ(received(Kind::buttonPress, button), 0u);
}

TEST_F(EngineTest, EmergencyClickPausesAndLaterPressesPass) {
    start(mapped({{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}));
    std::vector<std::uint8_t> keys;
    for (auto sym : {controlL, altL, shiftL, superL}) keys.push_back(injector_.keycode(sym));
    for (auto k : keys) injector_.key(k, true);
    injector_.click(1);
    for (auto k : keys) injector_.key(k, false);
    EXPECT_TRUE(host_.waitFor(EngineMessage::paused()));
    // The emergency click itself passes.
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 1; },
        wait));
    injector_.click(8);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 8; },
        wait));
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_B)), 0u);
    host_.pump(50ms);
    EXPECT_EQ(count(EngineMessage::paused()), 1u);
}

TEST_F(EngineTest, DetectionReportsEverythingAndSwallowsNothing) {
    start(mapped({{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}));
    host_.send(EngineMessage::detect(true));
    // The engine has taken detect once it answers the check sent after it.
    host_.clearReceived();
    host_.send(EngineMessage::check());
    ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
    injector_.click(8);
    injector_.click(3);
    marker();
    EXPECT_TRUE(host_.waitFor(EngineMessage::button(0, false)));
    std::vector<EngineMessage> buttons;
    for (const auto& m : host_.received())
        if (std::holds_alternative<EngineMessage::Button>(m.value)) buttons.push_back(m);
    EXPECT_EQ(buttons, (std::vector<EngineMessage>{
                           EngineMessage::button(3, true), EngineMessage::button(3, false),
                           EngineMessage::button(1, true), EngineMessage::button(1, false),
                           EngineMessage::button(0, true), EngineMessage::button(0, false)}));
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_B)), 0u);
}

// During detection a held button's drag is told once at the crossing, its mapped drag is not
// performed, and the press, its release and the motion reach the window as they are.
TEST_F(EngineTest, DetectionTellsOfADragOnceAndPassesEverything) {
    start(mapped({{key(4, Trigger::dragUp), Action::keys({chord(0x0D, Chord::control)})}}));
    host_.send(EngineMessage::detect(true));
    host_.clearReceived();
    host_.send(EngineMessage::check());
    ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
    const int far = static_cast<int>(Config::defaultDistance) / 4 + 1;  // four steps cross it
    struct Move {
        const char* name;
        int dx, dy;
        std::optional<Trigger> told;
    };
    for (const auto& move : {Move{"up", 0, -far, Trigger::dragUp},
                             Move{"left", -far, 2, Trigger::dragLeft},
                             Move{"short", 2, 2, std::nullopt}}) {
        SCOPED_TRACE(move.name);
        ASSERT_TRUE(dragNine(move.dx, move.dy, 8));
        ASSERT_TRUE(host_.waitFor(EngineMessage::button(4, false)));
        marker();
        std::vector<EngineMessage> drags;
        for (const auto& m : host_.received())
            if (m.is<EngineMessage::Dragged>()) drags.push_back(m);
        EXPECT_EQ(drags, move.told ? std::vector{EngineMessage::dragged(4, *move.told)}
                                   : std::vector<EngineMessage>{});
        EXPECT_EQ(received(Kind::buttonPress, 9), 1u);
        EXPECT_EQ(received(Kind::buttonRelease, 9), 1u);
        EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_W)), 0u);
        const auto [x, y] = window_.centre();
        injector_.move(x, y);
    }
}

TEST_F(EngineTest, ApplicationProfileOverridesTheGlobalRule) {
    Config config = mapped({{key(3, Trigger::click), Action::keys({chord(0x00, Chord::control)})}});
    // The test window's class; no desktop entry names it.
    config.profiles["VostrelTest"] =
        Profile{"Test", {{key(3, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}}};
    start(config);
    injector_.click(8);
    EXPECT_TRUE(keyArrives(xKeyCode(KEY_B)));
    marker();
    EXPECT_EQ(received(Kind::keyPress, xKeyCode(KEY_A)), 0u);
}

TEST_F(EngineTest, NextDesktopAnnouncesThenSwitches) {
    std::string error;
    auto display = x11::Display::open(session_->display(), error);
    ASSERT_TRUE(display);
    x11::Ewmh ewmh(*display);
    ASSERT_EQ(ewmh.currentDesktop(), 0u);
    start(mapped({{key(3, Trigger::click), Action::preset("Next desktop")},
                  {key(4, Trigger::click), Action::preset("Previous desktop")}}));
    injector_.click(8);
    EXPECT_TRUE(host_.waitFor(EngineMessage::spaceRequested(124)));
    const auto deadline = Clock::now() + wait;
    while (ewmh.currentDesktop() != 1u && Clock::now() < deadline) injector_.sync();
    EXPECT_EQ(ewmh.currentDesktop(), 1u);
    injector_.click(9);
    EXPECT_TRUE(host_.waitFor(EngineMessage::spaceRequested(123)));
    while (ewmh.currentDesktop() != 0u && Clock::now() < deadline) injector_.sync();
    EXPECT_EQ(ewmh.currentDesktop(), 0u);
}

TEST_F(EngineTest, CloseWindowClosesTheTestWindow) {
    start(mapped({{key(3, Trigger::click), Action::preset("Close window")}}));
    injector_.click(8);
    EXPECT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::closeRequest; }, wait));
}

TEST_F(EngineTest, CloseWindowOfAnActiveWindowThatIsGoneIsReported) {
    start(mapped({{key(3, Trigger::click), Action::preset("Close window")}}));
    std::string error;
    auto display = x11::Display::open(session_->display(), error);
    ASSERT_TRUE(display) << error;
    const xcb_window_t gone = window_.id();
    window_.destroy();
    ASSERT_FALSE(window_.exists());
    // The active-window property still names it (openbox keeps it so when nothing else takes
    // the focus; set here so the test does not depend on that).
    xcb_change_property(display->connection(), XCB_PROP_MODE_REPLACE, display->root(),
                        display->atom("_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &gone);
    display->flush();
    x11::Ewmh ewmh(*display);
    ASSERT_EQ(ewmh.activeWindow(), gone);
    injector_.click(8);
    EXPECT_TRUE(host_.waitFor(
        EngineMessage::error("The focused window doesn’t expose an accessible close button.")));
}

TEST_F(EngineTest, HeldShiftStaysOutOfAMappedChordAndIsDownAgainAfterIt) {
    start(mapped({{key(3, Trigger::click), Action::keys({chord(0x00, Chord::control)})}}));
    std::string error;
    auto display = x11::Display::open(session_->display(), error);
    ASSERT_TRUE(display) << error;
    auto* c = display->connection();
    auto down = [&](std::uint8_t code) {
        x11::Reply<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        return keymap && (keymap->keys[code / 8] >> (code % 8) & 1) != 0;
    };
    // The user holds Shift on the keyboard and clicks the button mapped to control + A.
    const auto shift = injector_.keycode(shiftL);
    ASSERT_TRUE(injector_.keyboardKey(shift, true));
    injector_.sync();
    injector_.click(8);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) {
            return e.kind == Kind::keyRelease && e.detail == xKeyCode(KEY_A);
        },
        wait));
    const auto press = std::find_if(
        window_.events().begin(), window_.events().end(), [](const TestWindow::Event& e) {
            return e.kind == Kind::keyPress && e.detail == xKeyCode(KEY_A);
        });
    ASSERT_NE(press, window_.events().end());
    EXPECT_EQ(press->state & 0xff, XCB_MOD_MASK_CONTROL);
    // Shift goes down again after the chord.
    EXPECT_TRUE(window_.waitFor(
        [&](const TestWindow::Event& e) { return e.kind == Kind::keyPress && e.detail == shift; },
        wait));
    EXPECT_TRUE(down(shift));
    ASSERT_TRUE(injector_.keyboardKey(shift, false));
    injector_.sync();
    EXPECT_FALSE(down(shift));
}

TEST_F(EngineTest, MissingOverviewIsReportedAsAnError) {
    start(mapped({{key(3, Trigger::click), Action::preset("Mission Control")},
                  {key(4, Trigger::click), Action::preset("Application windows")}}));
    injector_.click(8);
    EXPECT_TRUE(host_.waitFor(EngineMessage::error("macOS couldn’t open Mission Control.")));
    injector_.click(9);
    EXPECT_TRUE(
        host_.waitFor(EngineMessage::error("This desktop has no window overview to show.")));
}

TEST_F(EngineTest, IdleEngineUsesNoTimeAndLittleMemory) {
    start(Config{});
    auto stat = [&] {
        std::ifstream in("/proc/" + std::to_string(host_.engine()) + "/stat");
        std::string line;
        std::getline(in, line);
        const auto fields = line.substr(line.rfind(')') + 2);
        std::istringstream words(fields);
        std::vector<std::string> w((std::istream_iterator<std::string>(words)),
                                   std::istream_iterator<std::string>());
        return std::stoull(w[11]) + std::stoull(w[12]);  // utime + stime, clock ticks
    };
    host_.pump(200ms);
    const auto before = stat();
    host_.pump(2000ms);  // idle, watched over a stretch of real time
    EXPECT_EQ(stat(), before);
    std::ifstream status("/proc/" + std::to_string(host_.engine()) + "/status");
    std::string line;
    long rssKb = -1;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) rssKb = std::stol(line.substr(6));
    RecordProperty("engine_rss_kb", static_cast<int>(rssKb));
    EXPECT_GT(rssKb, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(VOSTREL_SANITIZED)
    // AddressSanitizer's shadow memory would count against the engine.
    EXPECT_LT(rssKb, 20 * 1024);
#endif
}

TEST_F(EngineTest, WithoutADisplayTheEngineIsNotTrusted) {
    host_.store(Config{});
    ASSERT_TRUE(host_.launch(":987")) << host_.error();
    EXPECT_TRUE(host_.waitFor(EngineMessage::status(false, false)));
}

// Bad launches end the engine at once, printing nothing.
TEST_F(EngineTest, BadLaunchesEndTheEngineSilently) {
    auto folder = createLinkFolder(host_.runtime());
    ASSERT_TRUE(folder);
    const std::string uuid = folder.value().uuid.text();
    const std::string self = std::to_string(getpid());
    pid_t other = fork();
    if (other == 0) {
        pause();
        _exit(0);
    }
    // A link folder whose "control" is a regular file.
    std::ofstream(folder.value().path / "control") << "";
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--vostrel"},
        {"--vostrel", self},
        {"--vostrel", "12a", uuid},
        {"--vostrel", std::to_string(other), uuid},
        {"--vostrel", self, "not-a-uuid"},
        {"--vostrel", self, uuid},
    };
    for (const auto& arguments : cases) {
        char name[] = "/tmp/vostrel-e2e-output-XXXXXX";
        const int output = mkstemp(name);
        ASSERT_GE(output, 0);
        pid_t pid = host_.spawn(arguments, session_->display(), output);
        ASSERT_GT(pid, 0);
        EXPECT_TRUE(host_.waitExit(pid, 3000ms)) << arguments.size();
        EXPECT_EQ(lseek(output, 0, SEEK_END), 0) << "output from a bad launch";
        close(output);
        unlink(name);
    }
    kill(other, SIGKILL);
    waitpid(other, nullptr, 0);
}

// A host process of its own (this program in host mode), killed while the engine runs.
TEST_F(EngineTest, EngineEndsSoonAfterTheMainProgram) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        const auto self = std::filesystem::canonical("/proc/self/exe");
        setenv("VOSTREL_E2E_HOST", session_->display().c_str(), 1);
        execl(self.c_str(), self.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buffer[64];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.find('\n') != std::string::npos) break;
    }
    close(out[0]);
    const pid_t engine = static_cast<pid_t>(std::stol(text));
    ASSERT_GT(engine, 0);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    const auto killed = Clock::now();
    // The engine is not our child: watch it through a process descriptor.
    const long fd = syscall(SYS_pidfd_open, engine, 0);
    ASSERT_GE(fd, 0);
    pollfd pfd{static_cast<int>(fd), POLLIN, 0};
    ASSERT_EQ(poll(&pfd, 1, 2000), 1) << "the engine outlived its main program";
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - killed);
    close(static_cast<int>(fd));
    RecordProperty("engine_exit_us", static_cast<int>(took.count()));
    std::printf("engine ended %.1f ms after the main program\n", took.count() / 1000.0);
    EXPECT_LT(took, 100ms);
}

// What an unmapped press costs the engine on X11, from the scheduler's count in /proc, with
// nothing reported: VOSTREL_UNMAPPED_PRESSES presses (1,000) 20 ms apart, each meeting an idle
// engine as a person's would, less the engine's time over as long idle (the bare run). With
// nothing mapped no button is grabbed and the press must cost next to nothing; with a side
// button mapped, the raw events that serve its grab wake the engine for every press, which
// is measured too. A measurement with a check: run it with bench/e2e/unmapped_cpu.sh.
TEST_F(EngineTest, DISABLED_CpuPerUnmappedPress) {
    const char* text = std::getenv("VOSTREL_UNMAPPED_PRESSES");
    const int presses = text && std::atoi(text) > 0 ? std::atoi(text) : 1000;
    auto click = [&] {
        window_.clear();
        injector_.button(8, true);
        const bool pressed = window_.waitFor(
            [](const TestWindow::Event& e) { return e.kind == Kind::buttonPress && e.detail == 8; },
            wait);
        injector_.button(8, false);
        const bool released = window_.waitFor(
            [](const TestWindow::Event& e) {
                return e.kind == Kind::buttonRelease && e.detail == 8;
            },
            wait);
        return pressed && released;
    };
    // Microseconds of the engine's CPU per press.
    auto measure = [&] {
        const pid_t engine = host_.engine();
        EXPECT_TRUE(click()) << "an unmapped press did not reach the window";
        const auto before = cpuNanoseconds(engine);
        const auto started = Clock::now();
        for (int i = 0; i < presses; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (!click()) {
                ADD_FAILURE() << "press " << i << " did not reach the window";
                break;
            }
        }
        const auto took = Clock::now() - started;
        const auto busy = cpuNanoseconds(engine) - before;
        const auto idleFrom = cpuNanoseconds(engine);
        std::this_thread::sleep_for(took);
        const auto idle = cpuNanoseconds(engine) - idleFrom;
        return (static_cast<double>(busy) - static_cast<double>(idle)) / 1000.0 / presses;
    };
    Config nothing;
    nothing.setup = true;
    start(nothing);
    const double ungrabbed = measure();
    Config side = mapped({{key(4, Trigger::click), Action::keys({chord(0x0B, Chord::control)})}});
    host_.store(side);
    host_.clearReceived();
    host_.send(EngineMessage::settings());
    host_.send(EngineMessage::check());
    ASSERT_TRUE(host_.waitFor(EngineMessage::status(true, true)));
    const double grabbedBeside = measure();
    std::printf(
        "engine CPU per unmapped press (us), %d presses 20 ms apart, less as long idle: %.1f "
        "with nothing grabbed; %.1f with a side button mapped\n",
        presses, ungrabbed, grabbedBeside);
    RecordProperty("unmapped_press_cpu_ns", static_cast<int>(ungrabbed * 1000));
    RecordProperty("unmapped_press_beside_grab_cpu_ns", static_cast<int>(grabbedBeside * 1000));
    EXPECT_LT(ungrabbed, 20.0);
}

// What the engine adds to a press, in three measurements, each with a check of its own:
// - passing on: an unmapped press to the window's press, without the engine and through it,
//   presses back to back (nothing paces them);
// - a mapped press's path: the press to its action's first key (a recorded shortcut and a
//   preset), presses VOSTREL_LATENCY_SPACED_MS apart (150 ms, no less), as a person clicks,
//   so that the 100 ms pacing after the chord before has run out;
// - the pacing on its own: mapped presses back to back, whose chords come 100 ms apart.
// VOSTREL_LATENCY_PRESSES and VOSTREL_LATENCY_MAPPED set the counts (2,000 and 300).
// A measurement rather than a test of behaviour: run it with bench/e2e/latency.sh.
TEST_F(EngineTest, DISABLED_LatencyOfTheTap) {
    auto number = [](const char* name, int fallback) {
        const char* text = std::getenv(name);
        return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
    };
    const auto spaced =
        std::chrono::milliseconds(std::max(150, number("VOSTREL_LATENCY_SPACED_MS", 150)));
    const int presses = number("VOSTREL_LATENCY_PRESSES", 2000);
    const int mappedPresses = number("VOSTREL_LATENCY_MAPPED", 300);
    // Press-to-effect times, and the gaps between successive effects.
    struct Run {
        std::vector<double> us;
        std::vector<double> gapsUs;
    };
    auto measure = [&](std::uint8_t button, bool keyEvent, std::uint32_t keycode, int count,
                       std::chrono::milliseconds apart) {
        Run run;
        std::optional<Clock::time_point> previous;
        for (int i = 0; i < count; ++i) {
            if (apart.count() > 0) std::this_thread::sleep_for(apart);
            window_.clear();
            const auto sent = Clock::now();
            injector_.button(button, true);
            const bool got = window_.waitFor(
                [&](const TestWindow::Event& e) {
                    return keyEvent ? e.kind == Kind::keyPress && e.detail == keycode
                                    : e.kind == Kind::buttonPress && e.detail == button;
                },
                wait);
            if (!got) {
                ADD_FAILURE() << "press " << i << " of button " << int(button)
                              << " brought nothing to the window";
                break;
            }
            const auto received = window_.events().back().received;
            run.us.push_back(std::chrono::duration<double, std::micro>(received - sent).count());
            if (previous)
                run.gapsUs.push_back(
                    std::chrono::duration<double, std::micro>(received - *previous).count());
            previous = received;
            injector_.button(button, false);
            (void)window_.waitFor(
                [&](const TestWindow::Event& e) {
                    return keyEvent ? e.kind == Kind::keyRelease && e.detail == keycode
                                    : e.kind == Kind::buttonRelease && e.detail == button;
                },
                wait);
        }
        return run;
    };
    const std::uint32_t control = xKeyCode(KEY_LEFTCTRL);
    const auto none = std::chrono::milliseconds(0);
    const auto bare = measure(8, false, 0, presses, none);
    ASSERT_EQ(bare.us.size(), static_cast<std::size_t>(presses));
    start(mapped({{key(4, Trigger::click), Action::keys({chord(0x0B, Chord::control)})},
                  {key(5, Trigger::click), Action::preset("Copy")}}));
    const auto passed = measure(8, false, 0, presses, none);
    ASSERT_EQ(passed.us.size(), static_cast<std::size_t>(presses));
    const auto kept = measure(9, true, control, mappedPresses, spaced);
    ASSERT_EQ(kept.us.size(), static_cast<std::size_t>(mappedPresses));
    const auto preset = measure(10, true, control, mappedPresses, spaced);
    ASSERT_EQ(preset.us.size(), static_cast<std::size_t>(mappedPresses));
    const auto paced = measure(9, true, control, mappedPresses, none);
    ASSERT_EQ(paced.gapsUs.size(), static_cast<std::size_t>(mappedPresses - 1));
    const auto b = percentiles(bare.us), p = percentiles(passed.us), k = percentiles(kept.us),
               e = percentiles(preset.us), g = percentiles(paced.gapsUs);
    const double fewest = *std::min_element(paced.gapsUs.begin(), paced.gapsUs.end());
    std::printf(
        "inject to window (us), %d presses back to back: without engine p50 %.0f p99 %.0f; "
        "unmapped through the engine p50 %.0f p99 %.0f (added p50 %.0f p99 %.0f)\n"
        "mapped press to first key, %d presses %lld ms apart: shortcut p50 %.0f p99 %.0f; "
        "preset p50 %.0f p99 %.0f\n"
        "pacing, %d mapped presses back to back: chord to chord p50 %.0f p99 %.0f min %.0f\n",
        presses, b.p50, b.p99, p.p50, p.p99, p.p50 - b.p50, p.p99 - b.p99, mappedPresses,
        static_cast<long long>(spaced.count()), k.p50, k.p99, e.p50, e.p99, mappedPresses, g.p50,
        g.p99, fewest);
    RecordProperty("bare_p50_us", static_cast<int>(b.p50));
    RecordProperty("bare_p99_us", static_cast<int>(b.p99));
    RecordProperty("passed_p50_us", static_cast<int>(p.p50));
    RecordProperty("passed_p99_us", static_cast<int>(p.p99));
    RecordProperty("kept_p50_us", static_cast<int>(k.p50));
    RecordProperty("kept_p99_us", static_cast<int>(k.p99));
    RecordProperty("preset_p50_us", static_cast<int>(e.p50));
    RecordProperty("preset_p99_us", static_cast<int>(e.p99));
    RecordProperty("paced_p50_us", static_cast<int>(g.p50));
    // Generous bounds for a loaded two-core machine; the figures above are the measurement.
    EXPECT_LT(p.p50 - b.p50, 5000.0);
    EXPECT_LT(k.p50, 20000.0);
    EXPECT_LT(e.p50, 20000.0);
    // Chords of separate presses keep the 100 ms between them, and wait no longer than that;
    // one delivered late makes the next gap look shorter by as much.
    EXPECT_GE(g.p50, 99000.0);
    EXPECT_GE(fewest, 90000.0);
    EXPECT_LT(g.p50, 125000.0);
}

}  // namespace
}  // namespace vostrel::testing
