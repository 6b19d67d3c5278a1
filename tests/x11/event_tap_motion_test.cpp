#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "platform/x11/button_mapping.hpp"
#include "platform/x11/x11_event_tap.hpp"
#include "platform/x11/xcb_handles.hpp"
#include "tap_recorder.hpp"
#include "window_test.hpp"

namespace vostrel::x11 {
namespace {

using testing::TapRecorder;
using EventTapMotion = testing::WindowTest;

struct Moved {
    std::int64_t button;
    double dx, dy;
    bool operator==(const Moved&) const = default;
};

void PrintTo(const Moved& m, std::ostream* os) {
    *os << "{" << m.button << ", " << m.dx << ", " << m.dy << "}";
}

// The nudge that shows the tap follows; no step of a test moves by it.
constexpr std::pair<int, int> nudge{1, 0};

bool isNudge(const MouseEvent& event) {
    return event.dx == nudge.first && event.dy == nudge.second;
}

// The motion the handler heard, less the nudges.
std::vector<Moved> moves(TapRecorder& recorder) {
    std::vector<Moved> result;
    for (const auto& entry : recorder.entries())
        if (entry.type == MouseEventType::mouseMoved && !isNudge(entry.event))
            result.push_back({entry.event.button, entry.event.dx, entry.event.dy});
    return result;
}

ButtonSet buttons(std::initializer_list<std::size_t> numbers) {
    ButtonSet set;
    for (auto n : numbers) set.set(n);
    return set;
}

// Waits until the recorder has an entry that matches.
template <typename Match>
bool waitForEntry(TapRecorder& recorder, Match match,
                  std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    for (std::size_t count = 1; recorder.waitFor(count, timeout); ++count) {
        const auto entries = recorder.entries();
        if (std::any_of(entries.begin(), entries.end(), match)) return true;
        count = entries.size();
    }
    return false;
}

// From the press on, the tap follows the button.
bool waitForPress(TapRecorder& recorder, std::int64_t button) {
    return waitForEntry(recorder, [&](const TapRecorder::Entry& e) {
        return isPress(e.type) && e.event.button == button;
    });
}

// The tap selects motion at the press, and the server may yet serve motion another client
// injects right after before that selection: nudges the pointer until the tap hears it, so that
// it hears all that follows.
bool nudgeUntilFollowed(testing::Injector& injector, TapRecorder& recorder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        injector.moveBy(nudge.first, nudge.second);
        if (waitForEntry(
                recorder,
                [](const TapRecorder::Entry& e) { return e.type == MouseEventType::mouseMoved; },
                std::chrono::milliseconds(20)))
            return true;
    }
    return false;
}

// The marker's release comes after everything injected before it.
bool waitForMarker(TapRecorder& recorder) {
    return waitForEntry(recorder, [](const TapRecorder::Entry& e) {
        return e.type == MouseEventType::leftMouseUp;
    });
}

std::pair<int, int> pointer(xcb_connection_t* connection, xcb_window_t root) {
    Reply<xcb_query_pointer_reply_t> reply(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, root), nullptr));
    if (!reply) return {-1, -1};
    return {reply->root_x, reply->root_y};
}

// While a followed button is held each raw motion event reaches the handler, one by one, as
// the device gave it; held buttons not followed, and no button at all, bring none, and
// neither does motion after the release.
TEST_F(EventTapMotion, FollowedButtonHeldHandsEachRawMotion) {
    struct Case {
        const char* name;
        std::set<std::int64_t> kept;
        ButtonSet followed;
        std::uint8_t held;  // X button, 0 for none
        std::vector<Moved> expected;
    };
    const std::vector<std::pair<int, int>> steps{{3, 0}, {0, -2}, {10, 4}};
    const std::vector<Case> cases{
        {"kept and followed", {3}, buttons({3}), 8, {{3, 3, 0}, {3, 0, -2}, {3, 10, 4}}},
        {"passed and followed", {}, buttons({3}), 8, {{3, 3, 0}, {3, 0, -2}, {3, 10, 4}}},
        {"held but not followed", {3, 4}, buttons({3}), 9, {}},
        {"followed but nothing held", {3}, buttons({3}), 0, {}},
        {"nothing followed", {3}, {}, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TapRecorder recorder(c.kept);
        X11EventTap tap(session_->display());
        tap.grab(recorder.grabs());
        tap.follow(c.followed);
        ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
        if (c.held) {
            injector_.button(c.held, true);
            ASSERT_TRUE(waitForPress(recorder, *systemButton(c.held)));
            if (!c.expected.empty()) {
                ASSERT_TRUE(nudgeUntilFollowed(injector_, recorder));
            }
        }
        for (auto [dx, dy] : steps) injector_.moveBy(dx, dy);
        if (c.held) injector_.button(c.held, false);
        // Motion after the release is not followed any more.
        injector_.moveBy(2, 2);
        marker();
        ASSERT_TRUE(waitForMarker(recorder));
        EXPECT_EQ(moves(recorder), c.expected);
        tap.stop();
        const auto [x, y] = window_.centre();
        injector_.move(x, y);
    }
}

// A swallowed motion event still moves the pointer: X11 cannot keep motion back.
TEST_F(EventTapMotion, SwallowedMotionStillMovesThePointer) {
    auto* connection = injector_.connection();
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
    tap.grab(recorder.grabs());
    tap.follow(buttons({3}));
    ASSERT_TRUE(tap.start(recorder.handler())) << tap.error();
    injector_.button(8, true);
    ASSERT_TRUE(waitForPress(recorder, 3));
    ASSERT_TRUE(nudgeUntilFollowed(injector_, recorder));
    injector_.sync();
    const auto before = pointer(connection, injector_.root());
    injector_.moveBy(20, 10);
    injector_.button(8, false);
    marker();
    ASSERT_TRUE(waitForMarker(recorder));
    ASSERT_EQ(moves(recorder), (std::vector<Moved>{{3, 20, 10}}));
    for (const auto& entry : recorder.entries())
        if (entry.type == MouseEventType::mouseMoved) {
            EXPECT_TRUE(entry.swallowed);
        }
    const auto after = pointer(connection, injector_.root());
    EXPECT_EQ(after, std::make_pair(before.first + 20, before.second + 10));
}

}  // namespace
}  // namespace vostrel::x11
