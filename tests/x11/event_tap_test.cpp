#include "platform/x11/x11_event_tap.hpp"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <memory>

#include "tap_recorder.hpp"
#include "test_window.hpp"
#include "x11_session.hpp"

namespace vostrel::x11 {
namespace {

using namespace std::chrono_literals;
using testing::Injector;
using testing::TapRecorder;
using testing::TestWindow;
using Kind = TestWindow::Event::Kind;

constexpr auto wait = 5000ms;

class EventTapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session_ = new testing::X11Session;
        ASSERT_TRUE(session_->start()) << session_->error();
    }
    static void TearDownTestSuite() {
        delete session_;
        session_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(session_, nullptr);
        std::string error;
        ASSERT_TRUE(window_.open(session_->display(), error)) << error;
        ASSERT_TRUE(injector_.open(session_->display(), error)) << error;
        // The window manager may still be placing the window: follow it until the pointer is in.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        do {
            auto [x, y] = window_.centre();
            injector_.move(x, y);
            injector_.sync();
        } while (!window_.pointerInside() && std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(window_.pointerInside());
    }

    // Clicks the primary button as a marker: once the window has it, everything injected
    // before it has been delivered or kept.
    void marker() {
        injector_.click(1);
        ASSERT_TRUE(window_.waitFor(
            [](const TestWindow::Event& e) {
                return e.kind == Kind::buttonRelease && e.detail == 1;
            },
            wait));
    }

    std::size_t received(Kind kind, std::uint32_t detail) const {
        return static_cast<std::size_t>(
            std::count_if(window_.events().begin(), window_.events().end(),
                          [&](const auto& e) { return e.kind == kind && e.detail == detail; }));
    }

    static testing::X11Session* session_;
    TestWindow window_;
    Injector injector_;
};

testing::X11Session* EventTapTest::session_ = nullptr;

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

constexpr auto down = MouseEventType::otherMouseDown;
constexpr auto up = MouseEventType::otherMouseUp;

TEST_F(EventTapTest, PassedPressReachesTheWindowAndIsReportedOnce) {
    TapRecorder recorder;
    X11EventTap tap(session_->display());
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

TEST_F(EventTapTest, KeptPressAndReleaseNeverReachTheWindow) {
    TapRecorder recorder({3});
    X11EventTap tap(session_->display());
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

}  // namespace
}  // namespace vostrel::x11
