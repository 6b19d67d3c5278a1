#include "platform/x11/x11_event_tap.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "pointer_buttons.hpp"
#include "tap_recorder.hpp"
#include "test_window.hpp"
#include "window_test.hpp"

namespace vostrel::x11 {
namespace {

using namespace std::chrono_literals;
using testing::TapRecorder;
using testing::TestWindow;

using EventTapTest = testing::WindowTest;

struct Reported {
    MouseEventType type;
    std::int64_t button;
};

std::vector<Reported> reported(TapRecorder& recorder) {
    std::vector<Reported> result;
    for (const auto& entry : recorder.entries()) result.push_back({entry.type, entry.event.button});
    return result;
}

bool operator==(const Reported& a, const Reported& b) {
    return a.type == b.type && a.button == b.button;
}

void PrintTo(const Reported& r, std::ostream* os) {
    *os << "{" << static_cast<std::uint32_t>(r.type) << ", " << r.button << "}";
}

// How many of each kind of event, whatever their order.
std::map<std::pair<std::uint32_t, std::int64_t>, int> tally(const std::vector<Reported>& events) {
    std::map<std::pair<std::uint32_t, std::int64_t>, int> counts;
    for (const auto& e : events) ++counts[{static_cast<std::uint32_t>(e.type), e.button}];
    return counts;
}

constexpr auto down = MouseEventType::otherMouseDown;
constexpr auto up = MouseEventType::otherMouseUp;

TEST_F(EventTapTest, PassedPressReachesTheWindowAndIsReportedOnce) {
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.click(8);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 1u);
    EXPECT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
}

// Unreported and with nothing grabbed, the tap does not even wake for a press; with a grab,
// or reporting again, every press is heard.
TEST_F(EventTapTest, UnreportedWithNothingGrabbedAPressIsNotHeard) {
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    tap.reportAll(false);
    injector_.click(8);
    // Reporting again, or a grab, and the next press is heard: the first never was, as the
    // tap hears presses in order.
    for (const bool grab : {false, true}) {
        SCOPED_TRACE(grab);
        recorder.clear();
        if (grab) {
            recorder.keep({4});
            tap.grab(recorder.grabs());
        } else {
            tap.reportAll(true);
        }
        injector_.click(10);
        ASSERT_TRUE(recorder.waitFor(2));
        EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 5}, {up, 5}}));
        // Back to nothing heard.
        recorder.keep({});
        tap.grab(recorder.grabs());
        tap.reportAll(false);
        injector_.click(8);
    }
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 3u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 3u);
}

TEST_F(EventTapTest, KeptPressAndReleaseNeverReachTheWindow) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    injector_.move(window_.centre().first + 5, window_.centre().second + 5);
    injector_.button(8, false);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 0u);
    EXPECT_TRUE(recorder.waitFor(4));
    auto entries = recorder.entries();
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
}

struct ButtonCase {
    std::uint8_t x;
    std::int64_t system;
    MouseEventType press;
    MouseEventType release;
};

// XTest's pointer under Xvfb has ten buttons; the numbers above are covered by the table test.
TEST_F(EventTapTest, ReportsEveryButtonWithItsSystemNumber) {
    const ButtonCase cases[] = {
        {3, 1, MouseEventType::rightMouseDown, MouseEventType::rightMouseUp},
        {2, 2, down, up},
        {8, 3, down, up},
        {9, 4, down, up},
        {10, 5, down, up},
    };
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    std::vector<Reported> expected;
    for (const auto& c : cases) {
        injector_.click(c.x);
        expected.push_back({c.press, c.system});
        expected.push_back({c.release, c.system});
    }
    marker();
    EXPECT_TRUE(recorder.waitFor(expected.size() + 2));
    expected.push_back({MouseEventType::leftMouseDown, 0});
    expected.push_back({MouseEventType::leftMouseUp, 0});
    EXPECT_EQ(reported(recorder), expected);
    for (const auto& c : cases) {
        EXPECT_EQ(received(Kind::buttonPress, c.x), 1u) << int(c.x);
        EXPECT_EQ(received(Kind::buttonRelease, c.x), 1u) << int(c.x);
    }
}

TEST_F(EventTapTest, WheelIsNeverReportedAndAlwaysPasses) {
    TapRecorder recorder({0, 1, 2, 3, 4});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    for (std::uint8_t wheel = 4; wheel <= 7; ++wheel) injector_.click(wheel);
    injector_.sync();
    recorder.keep({});
    marker();
    EXPECT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    for (std::uint32_t wheel = 4; wheel <= 7; ++wheel)
        EXPECT_EQ(received(Kind::buttonPress, wheel), 1u);
}

TEST_F(EventTapTest, PrimaryClickDuringAKeptHoldReachesTheWindow) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    injector_.click(1);
    injector_.button(8, false);
    marker(2);
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    // Both clicks arrive; the held button's press never does.
    EXPECT_EQ(received(Kind::buttonPress, 1), 2u);
    EXPECT_EQ(received(Kind::buttonRelease, 1), 2u);
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
}

TEST_F(EventTapTest, PrimaryPressedAndReleasedAcrossTheKeptRelease) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    injector_.button(1, true);
    injector_.button(8, false);
    injector_.button(1, false);
    marker(2);
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseUp, 0},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    EXPECT_EQ(received(Kind::buttonPress, 1), 2u);
    EXPECT_EQ(received(Kind::buttonRelease, 1), 2u);
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
}

TEST_F(EventTapTest, SecondKeptButtonDuringAHoldIsKeptToo) {
    TapRecorder recorder({3, 4});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    injector_.click(9);
    injector_.button(8, false);
    marker();
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {down, 4},
                                                         {up, 4},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    for (std::uint32_t button : {8u, 9u}) {
        EXPECT_EQ(received(Kind::buttonPress, button), 0u) << button;
        EXPECT_EQ(received(Kind::buttonRelease, button), 0u) << button;
    }
}

// Replaying it would end the grab and give the window the held button's release without its
// press: the passed click is kept and clicked again once the hold is over.
TEST_F(EventTapTest, PassedButtonDuringAKeptHoldArrivesOnceTheHoldEnds) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    injector_.click(2);
    injector_.button(8, false);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 2; },
        wait));
    marker();
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {down, 2},
                                                         {up, 2},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    EXPECT_EQ(received(Kind::buttonPress, 2), 1u);
    EXPECT_EQ(received(Kind::buttonRelease, 2), 1u);
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 0u);
}

// A kept click's release ends its grab; a press right behind it starts a new one, which must
// be answered on its own and not by what was said to the release.
TEST_F(EventTapTest, PressRightAfterAKeptClickReachesTheWindow) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    constexpr int rounds = 20;
    // Each round once the one before is reported: a round's injection that runs whole rounds
    // ahead of a frozen pointer loses releases in the server (the bursts test covers that).
    for (int round = 0; round < rounds; ++round) {
        injector_.click(8);
        injector_.click(2);
        injector_.sync();
        ASSERT_TRUE(recorder.waitFor(4 * static_cast<std::size_t>(round + 1))) << round;
    }
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 2), static_cast<std::size_t>(rounds));
    EXPECT_EQ(received(Kind::buttonRelease, 2), static_cast<std::size_t>(rounds));
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 0u);
    EXPECT_TRUE(recorder.waitFor(4 * rounds + 2));
}

// A tap started while a button is held never saw it go down. No passive grab starts while a
// button is down, so what follows passes, is reported once, and nothing stays frozen.
TEST_F(EventTapTest, TapStartedWhileAButtonIsHeldPassesWhatFollows) {
    {
        TapRecorder first({4});  // X button 9
        X11EventTap tap(session_->display());
        tap.grab(first.grabs());
        ASSERT_TRUE(tap.start(first.handler())) << tap.error();
        injector_.button(9, true);
        ASSERT_TRUE(first.waitFor(1));
        tap.stop();  // its grab goes with it; button 9 stays down
    }
    TapRecorder recorder({3, 4});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.click(8);
    injector_.button(9, false);
    injector_.click(8);
    marker();
    EXPECT_TRUE(recorder.waitFor(7));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {up, 3},
                                                         {up, 4},
                                                         {down, 3},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    // Once it is up, the grabs act again.
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 1u);
    EXPECT_EQ(received(Kind::buttonPress, 9), 0u);
}

// Fast bursts of kept and passed buttons, back to back: the tap reports every press and
// release once and in order, nothing kept reaches the window, and the pointer never stays
// frozen nor holds a button once the burst is over.
struct Burst {
    const char* name;
    std::vector<std::pair<std::uint8_t, bool>> steps;  // X button, down; one click of 2 each
};

class EventTapBurst : public EventTapTest, public ::testing::WithParamInterface<Burst> {
protected:
    // Paced: each round is injected once the tap has reported the one before, so the
    // injection never runs more than a round ahead of the tap's answers.
    bool passesInsideAHold() const {
        int kept = 0;
        for (auto [button, down] : GetParam().steps) {
            if (button == 2 && down && kept > 0) return true;
            if (button != 2) kept += down ? 1 : -1;
        }
        return false;
    }

    void run(bool paced) {
        TapRecorder recorder({3, 4});  // X buttons 8 and 9
        X11EventTap tap(session_->display());
        tap.grab(recorder.grabs());
        ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
        constexpr std::size_t rounds = 100;
        std::vector<Reported> expected;
        for (std::size_t round = 0; round < rounds; ++round) {
            for (auto [button, down] : GetParam().steps) {
                injector_.button(button, down);
                const std::int64_t system = button == 2 ? 2 : button == 8 ? 3 : 4;
                expected.push_back(
                    {down ? MouseEventType::otherMouseDown : MouseEventType::otherMouseUp, system});
            }
            injector_.sync();
            if (paced) {
                ASSERT_TRUE(recorder.waitFor(expected.size())) << "round " << round;
            }
        }
        marker();
        expected.push_back({MouseEventType::leftMouseDown, 0});
        expected.push_back({MouseEventType::leftMouseUp, 0});
        EXPECT_TRUE(recorder.waitFor(expected.size()));
        if (paced && !passesInsideAHold()) {
            EXPECT_EQ(reported(recorder), expected);
        } else {
            // The clicks passed inside a hold are clicked again through XTest, the injector's
            // own device, so which of the two clicks is reported as the injector's may shift.
            EXPECT_EQ(tally(reported(recorder)), tally(expected));
        }
        const auto down = testing::pointerButtonsDown(injector_.connection());
        ASSERT_TRUE(down.has_value());
        EXPECT_EQ(down->count(), 0u) << "the pointer still holds a button";
        if (!paced) return;
        if (passesInsideAHold()) {
            // The passed clicks arrive once each hold is over, maybe after the marker.
            const auto deadline = std::chrono::steady_clock::now() + wait;
            while (received(Kind::buttonRelease, 2) < rounds &&
                   std::chrono::steady_clock::now() < deadline)
                (void)window_.waitFor([](const TestWindow::Event&) { return true; }, 50ms);
        }
        EXPECT_EQ(received(Kind::buttonPress, 2), rounds);
        EXPECT_EQ(received(Kind::buttonRelease, 2), rounds);
        EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
        EXPECT_EQ(received(Kind::buttonPress, 9), 0u);
    }
};

TEST_P(EventTapBurst, PacedEveryPassedClickArrives) {
    run(true);
}

// Unpaced, the injector runs whole rounds ahead while a grab keeps the pointer frozen, and
// the server drops a release of the pointer whose device has pressed the same button again by
// the time the pointer catches up (and the repeated press with it). The tap still reports
// both, from raw events; the application misses that release and press, and while it holds
// the pointer a kept button cannot be kept from it.
TEST_P(EventTapBurst, UnpacedEveryEventIsReportedAndThePointerNeverStaysFrozen) {
    run(false);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventTapBurst,
    ::testing::Values(Burst{"KeptThenPassed", {{8, true}, {8, false}, {2, true}, {2, false}}},
                      Burst{"PassedThenKept", {{2, true}, {2, false}, {8, true}, {8, false}}},
                      Burst{"PassedInsideAHold", {{8, true}, {2, true}, {2, false}, {8, false}}},
                      Burst{"TwoKeptOverlapping",
                            {{8, true}, {9, true}, {8, false}, {9, false}, {2, true}, {2, false}}},
                      Burst{"TwoKeptClicksThenPassed",
                            {{8, true}, {8, false}, {9, true}, {9, false}, {2, true}, {2, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

// While an application holds the pointer no passive grab can act: the press is seen, not kept.
TEST_F(EventTapTest, ButtonPressedWhileTheApplicationHoldsThePointerIsReportedAndPasses) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(2, true);
    injector_.click(8);
    injector_.button(2, false);
    marker();
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 2},
                                                         {down, 3},
                                                         {up, 3},
                                                         {up, 2},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 1u);
}

struct ModifierCase {
    const char* name;
    std::vector<std::uint32_t> keysyms;  // held during the click
    std::uint8_t button;
    std::uint64_t flags;
};

constexpr std::uint32_t controlL = 0xffe3, altL = 0xffe9, shiftL = 0xffe1, superL = 0xffeb,
                        numLock = 0xff7f, capsLock = 0xffe5;

// Clicks with the keys down: lock keys toggle on press and release, the others are held
// across the click.
::testing::AssertionResult clickHolding(testing::Injector& injector,
                                        const std::vector<std::uint32_t>& keysyms,
                                        std::uint8_t button) {
    std::vector<std::uint8_t> keys;
    for (auto sym : keysyms) {
        auto code = injector.keycode(sym);
        if (code == 0)
            return ::testing::AssertionFailure() << "no key for keysym " << std::hex << sym;
        keys.push_back(code);
    }
    auto isLock = [](std::uint32_t sym) { return sym == numLock || sym == capsLock; };
    for (std::size_t i = 0; i < keys.size(); ++i) {
        injector.key(keys[i], true);
        if (isLock(keysyms[i])) injector.key(keys[i], false);
    }
    injector.click(button);
    for (std::size_t i = keys.size(); i-- > 0;) {
        if (isLock(keysyms[i])) injector.key(keys[i], true);
        injector.key(keys[i], false);
    }
    return ::testing::AssertionSuccess();
}

void PrintTo(const ModifierCase& c, std::ostream* os) {
    *os << c.name;
}

class EventTapModifiers : public EventTapTest,
                          public ::testing::WithParamInterface<ModifierCase> {};

TEST_P(EventTapModifiers, PressCarriesTheHeldModifiers) {
    const auto& c = GetParam();
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    ASSERT_TRUE(clickHolding(injector_, c.keysyms, c.button));
    injector_.sync();
    ASSERT_TRUE(window_.waitFor(
        [&](const TestWindow::Event& e) {
            return e.kind == Kind::buttonRelease && e.detail == c.button;
        },
        wait));
    EXPECT_TRUE(recorder.waitFor(2));
    auto entries = recorder.entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].event.flags & 0x1E0000, c.flags);
    EXPECT_EQ(received(Kind::buttonPress, c.button), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventTapModifiers,
    ::testing::Values(
        ModifierCase{"ThumbNone", {}, 8, 0}, ModifierCase{"ThumbShift", {shiftL}, 8, 0x20000},
        ModifierCase{"ThumbControlSuper", {controlL, superL}, 9, 0x140000},
        ModifierCase{"PrimaryControl", {controlL}, 1, 0x40000},
        ModifierCase{"PrimaryShift", {shiftL}, 1, 0x20000},
        ModifierCase{"ThumbAlt", {altL}, 8, 0x80000},
        ModifierCase{"PrimaryEmergency", {controlL, altL, shiftL, superL}, 1, 0x1E0000},
        ModifierCase{
            "PrimaryEmergencyNumLock", {numLock, controlL, altL, shiftL, superL}, 1, 0x1E0000},
        ModifierCase{
            "PrimaryEmergencyCapsLock", {capsLock, controlL, altL, shiftL, superL}, 1, 0x1E0000},
        ModifierCase{"ThumbEmergency", {controlL, altL, shiftL, superL}, 8, 0x1E0000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventTapTest, EmergencyPrimaryPressComesThroughTheGrab) {
    // Only a grabbed press can be decided; a kept emergency primary press must not reach the
    // window.
    TapRecorder recorder({0});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    std::vector<std::uint8_t> keys;
    for (auto sym : {numLock, controlL, altL, shiftL, superL})
        keys.push_back(injector_.keycode(sym));
    injector_.key(keys[0], true);
    injector_.key(keys[0], false);
    for (std::size_t i = 1; i < keys.size(); ++i) injector_.key(keys[i], true);
    injector_.click(1);
    for (std::size_t i = keys.size(); i-- > 1;) injector_.key(keys[i], false);
    injector_.key(keys[0], true);
    injector_.key(keys[0], false);
    // The marker must pass: stop keeping once the kept click has been decided.
    EXPECT_TRUE(recorder.waitFor(2));
    recorder.keep({});
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 1), 1u);  // the marker only
}

TEST_F(EventTapTest, StartFailsWhileAnotherClientHoldsAGrab) {
    const auto* c = injector_.connection();
    auto* connection = const_cast<xcb_connection_t*>(c);
    auto cookie = xcb_grab_button_checked(
        connection, 0, injector_.root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
        XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 9, XCB_MOD_MASK_ANY);
    ASSERT_EQ(xcb_request_check(connection, cookie), nullptr);
    TapRecorder recorder({4});  // X button 9
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    EXPECT_FALSE(tap.start(recorder.handler()));
    EXPECT_FALSE(tap.running());
    EXPECT_FALSE(tap.error().empty());

    xcb_ungrab_button(connection, 9, injector_.root(), XCB_MOD_MASK_ANY);
    injector_.sync();
    EXPECT_TRUE(tap.start(recorder.handler())) << tap.error();
    EXPECT_TRUE(tap.running());
}

TEST_F(EventTapTest, StopReleasesEveryGrab) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    tap.stop();
    EXPECT_FALSE(tap.running());
    auto* connection = injector_.connection();
    auto cookie = xcb_grab_button_checked(
        connection, 0, injector_.root(), XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
        XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 8, XCB_MOD_MASK_ANY);
    auto* failure = xcb_request_check(connection, cookie);
    EXPECT_EQ(failure, nullptr);
    free(failure);
    xcb_ungrab_button(connection, 8, injector_.root(), XCB_MOD_MASK_ANY);
    injector_.click(8);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
    EXPECT_TRUE(recorder.entries().empty());
}

TEST_F(EventTapTest, StartTwiceKeepsOneTap) {
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.click(8);
    marker();
    EXPECT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(recorder.entries().size(), 4u);
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
}

TEST_F(EventTapTest, EndsWhenTheDisplayGoesAway) {
    testing::X11Session own;
    ASSERT_TRUE(own.start({false, 1})) << own.error();
    TapRecorder recorder;
    X11EventTap tap(own.display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    own.stop();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (tap.running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_FALSE(tap.running());
    tap.stop();
    EXPECT_FALSE(tap.start(recorder.handler()));
}

std::set<int> openSockets() {
    std::set<int> sockets;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string().rfind("socket:", 0) == 0)
            sockets.insert(std::stoi(entry.path().filename().string()));
    }
    return sockets;
}

// Either connection of the tap failing ends the whole tap at once: no grab stays behind to
// freeze the pointer, the handler hears a tap notice, and the tap no longer runs.
TEST_F(EventTapTest, EitherConnectionFailingEndsTheTapAndItsGrabs) {
    for (std::size_t which : {0u, 1u}) {
        TapRecorder recorder({3});
        X11EventTap tap(session_->display());
        tap.grab(recorder.grabs());
        const auto before = openSockets();
        ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
        std::vector<int> added;
        for (int fd : openSockets())
            if (!before.count(fd)) added.push_back(fd);
        ASSERT_EQ(added.size(), 2u);
        ASSERT_EQ(shutdown(added[which], SHUT_RDWR), 0);
        ASSERT_TRUE(recorder.waitFor(1)) << which;
        EXPECT_EQ(recorder.entries().front().type, MouseEventType::tapDisabledByTimeout) << which;
        EXPECT_FALSE(tap.running()) << which;
        // Nothing is grabbed any more: the button reaches the window.
        window_.clear();
        injector_.click(8);
        marker();
        EXPECT_EQ(received(Kind::buttonPress, 8), 1u) << which;
        // A fresh start works again.
        ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
        EXPECT_TRUE(tap.running());
    }
}

// Only the buttons asked for are grabbed: another client can grab the others, and a change
// of the set applies to the running tap.
TEST_F(EventTapTest, GrabsOnlyTheButtonsAskedFor) {
    auto grabbable = [&](std::uint8_t button) {
        return testing::buttonGrabbable(injector_.connection(), injector_.root(), button);
    };
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    EXPECT_EQ(tap.grabbed(), recorder.grabs());
    EXPECT_FALSE(grabbable(8));
    for (std::uint8_t button : {1, 2, 3, 9, 10}) EXPECT_TRUE(grabbable(button)) << int(button);

    recorder.keep({4});
    tap.grab(recorder.grabs());
    // The tap thread applies the change; a click of 9 then is kept.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (tap.grabbed() != recorder.grabs() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_EQ(tap.grabbed(), recorder.grabs());
    EXPECT_FALSE(grabbable(9));
    EXPECT_TRUE(grabbable(8));
    injector_.click(9);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 9), 0u);
}

// A grabbed press that comes while another button is down is not caught by the grab: it is
// reported as one that cannot be kept, and reaches the window.
TEST_F(EventTapTest, PressNoGrabCatchesIsReportedAsUnkeepable) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(1, true);
    injector_.click(8);
    injector_.button(1, false);
    injector_.click(8);
    marker();
    ASSERT_TRUE(recorder.waitFor(8));
    std::vector<bool> keepable;
    for (const auto& e : recorder.entries())
        if (e.type == MouseEventType::otherMouseDown) keepable.push_back(e.event.keepable);
    EXPECT_EQ(keepable, (std::vector<bool>{false, true}));
    EXPECT_EQ(received(Kind::buttonPress, 8), 1u);
}

std::pair<int, int> pointerAt(xcb_connection_t* c, xcb_window_t root) {
    std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> reply(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr), &std::free);
    if (!reply) return {-1, -1};
    return {reply->root_x, reply->root_y};
}

// A button every press of which is kept is grabbed without freezing the pointer: it moves on
// while the handler has not answered yet, and the press never reaches the window.
TEST_F(EventTapTest, AlwaysKeptPressNeverWaitsForTheAnswer) {
    std::mutex mutex;
    std::condition_variable answered;
    bool release = false;
    std::atomic<int> presses{0};
    X11EventTap tap(session_->display());
    tap.grab(ButtonSet().set(3), ButtonSet().set(3));
    ASSERT_TRUE(tap.start([&](MouseEventType type, const MouseEvent& event) {
        if (type == MouseEventType::otherMouseDown && event.button == 3) {
            ++presses;
            std::unique_lock lock(mutex);
            answered.wait_for(lock, 5s, [&] { return release; });
            return true;
        }
        return event.button == 3;
    })) << tap.error();
    const auto [x, y] = window_.centre();
    injector_.button(8, true);
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (presses == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_EQ(presses, 1);
    injector_.move(x + 7, y + 7);
    injector_.sync();
    EXPECT_EQ(pointerAt(injector_.connection(), injector_.root()), std::make_pair(x + 7, y + 7))
        << "the pointer waited for the handler";
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    answered.notify_all();
    injector_.button(8, false);
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), 0u);
}

// Such a grab never holds a press made with the four emergency modifiers, and a press the
// handler passes after all is clicked again once it is released.
TEST_F(EventTapTest, AlwaysKeptButtonPassesTheEmergencyAndWhatTheHandlerPasses) {
    TapRecorder recorder;  // keeps nothing
    X11EventTap tap(session_->display());
    tap.grab(ButtonSet().set(3), ButtonSet().set(3));
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.click(8);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 8; },
        wait));
    std::vector<std::uint8_t> keys;
    for (auto sym : {controlL, altL, shiftL, superL}) keys.push_back(injector_.keycode(sym));
    for (auto k : keys) injector_.key(k, true);
    injector_.click(8);
    for (auto k : keys) injector_.key(k, false);
    ASSERT_TRUE(window_.waitFor(
        [](const TestWindow::Event& e) { return e.kind == Kind::buttonRelease && e.detail == 8; },
        wait));
    marker();
    EXPECT_EQ(received(Kind::buttonPress, 8), 2u);
    EXPECT_TRUE(recorder.waitFor(6));
    EXPECT_EQ(reported(recorder), (std::vector<Reported>{{down, 3},
                                                         {up, 3},
                                                         {down, 3},
                                                         {up, 3},
                                                         {MouseEventType::leftMouseDown, 0},
                                                         {MouseEventType::leftMouseUp, 0}}));
    EXPECT_EQ(recorder.entries()[2].event.flags & 0x1E0000, 0x1E0000u);
}

// Such a grab leaves out every state with the four emergency modifiers, whatever lock is on
// beside them, and no other: a press in any of those reaches the window, the rest are kept.
struct AlwaysKeptCase {
    const char* name;
    std::vector<std::uint32_t> keysyms;
    bool reachesWindow;
};

void PrintTo(const AlwaysKeptCase& c, std::ostream* os) {
    *os << c.name;
}

class AlwaysKeptStates : public EventTapTest,
                         public ::testing::WithParamInterface<AlwaysKeptCase> {};

TEST_P(AlwaysKeptStates, OnlyTheEmergencyPressesPass) {
    const auto& c = GetParam();
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(ButtonSet().set(3), ButtonSet().set(3));  // X button 8
    auto handler = recorder.handler();
    ASSERT_TRUE(tap.start([&](MouseEventType type, const MouseEvent& event) {
        (void)handler(type, event);
        return event.button == 3;
    })) << tap.error();
    ASSERT_TRUE(clickHolding(injector_, c.keysyms, 8));
    marker();
    EXPECT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(received(Kind::buttonPress, 8), c.reachesWindow ? 1u : 0u);
    EXPECT_EQ(received(Kind::buttonRelease, 8), c.reachesWindow ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AlwaysKeptStates,
    ::testing::Values(
        AlwaysKeptCase{"Emergency", {controlL, altL, shiftL, superL}, true},
        AlwaysKeptCase{"EmergencyCapsLock", {capsLock, controlL, altL, shiftL, superL}, true},
        AlwaysKeptCase{"EmergencyNumLock", {numLock, controlL, altL, shiftL, superL}, true},
        AlwaysKeptCase{
            "EmergencyBothLocks", {capsLock, numLock, controlL, altL, shiftL, superL}, true},
        AlwaysKeptCase{"NoModifier", {}, false},
        AlwaysKeptCase{"ThreeOfTheFour", {controlL, altL, shiftL}, false},
        AlwaysKeptCase{"ThreeOfTheFourCapsLock", {capsLock, controlL, altL, superL}, false},
        AlwaysKeptCase{"NumLock", {numLock}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Another client that holds the button only with the four emergency modifiers does not keep
// it from being grabbed in every other state.
TEST_F(EventTapTest, AlwaysKeptButtonIsGrabbedBesideAnotherClientsEmergencyGrab) {
    auto* connection = injector_.connection();
    const auto emergency = static_cast<std::uint16_t>(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL |
                                                      XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    auto cookie = xcb_grab_button_checked(connection, 0, injector_.root(),
                                          XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                          XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, 8, emergency);
    ASSERT_EQ(xcb_request_check(connection, cookie), nullptr);
    TapRecorder recorder;
    X11EventTap tap(session_->display());
    tap.grab(ButtonSet().set(3), ButtonSet().set(3));  // X button 8
    auto handler = recorder.handler();
    ASSERT_TRUE(tap.start([&](MouseEventType type, const MouseEvent& event) {
        (void)handler(type, event);
        return event.button == 3;
    })) << tap.error();
    EXPECT_TRUE(tap.grabbed().test(3));
    injector_.click(8);
    marker();
    EXPECT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(received(Kind::buttonPress, 8), 0u);
    xcb_ungrab_button(connection, 8, injector_.root(), emergency);
    injector_.sync();
}

// A tap process that dies while the pointer waits for its answer leaves nothing frozen.
TEST_F(EventTapTest, DeathInsideTheDecisionThawsThePointer) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const std::string display = session_->display();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        X11EventTap tap(display);
        tap.grab(ButtonSet().set(3));  // X button 8
        const bool started = tap.start([](MouseEventType, const MouseEvent&) -> bool { _exit(0); });
        char byte = started ? 1 : 0;
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(1);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ASSERT_EQ(byte, 1);
    injector_.button(8, true);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    injector_.button(8, false);
    marker();
}

}  // namespace
}  // namespace vostrel::x11
