/*
 * Checks the raw events that the sink's pointer writes for clicks and scrolling, and that the
 * pointer itself is not taken for a user's device. The event lists are turned into lines of text,
 * so one comparison covers their content, their order and where each report ends. No device is
 * opened.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/evdev/evdev_event_sink.hpp"
#include "platform/own_devices.hpp"

namespace vostrel::evdev {
namespace {

// One line per event, "EV_REL REL_WHEEL 1", for whole comparisons.
std::vector<std::string> lines(const std::vector<input_event>& events) {
    std::vector<std::string> out;
    for (const auto& event : events) {
        std::string type = event.type == EV_KEY   ? "key"
                           : event.type == EV_REL ? "rel"
                           : event.type == EV_SYN ? "syn"
                                                  : "?";
        out.push_back(type + " " + std::to_string(event.code) + " " +
                      std::to_string(event.value));
    }
    return out;
}

TEST(PointerEvents, AClickIsAPressAndAReleaseEachItsOwnReport) {
    // 274 is BTN_MIDDLE. Press and release need a report each, as a report marks its events as
    // happening together.
    EXPECT_EQ(lines(clickEvents(BTN_MIDDLE)),
              (std::vector<std::string>{"key 274 1", "syn 0 0", "key 274 0", "syn 0 0"}));
}

// The classic and the fine axis of a direction, and the sign both share: up and right are
// positive, down and left negative.
struct ScrollCase {
    ScrollDirection direction;
    std::uint16_t classic, fine;
    int sign;
};

class PointerScroll : public ::testing::TestWithParam<ScrollCase> {};

// What a wheel with high-resolution steps gives for whole notches: both steps in one report.
TEST_P(PointerScroll, EachNotchIsOneReportWithTheClassicAndTheHighResolutionStep) {
    const ScrollCase& c = GetParam();
    std::vector<std::string> expected;
    for (int notch = 0; notch < 3; ++notch) {
        expected.push_back("rel " + std::to_string(c.classic) + " " + std::to_string(c.sign));
        // A whole notch is 120 on the high-resolution axis, so one notch to the left gives -1 on
        // the classic axis and -120 on this one.
        expected.push_back("rel " + std::to_string(c.fine) + " " + std::to_string(c.sign * 120));
        expected.push_back("syn 0 0");
    }
    // Three notches make nine lines; a single report with steps of 3 and 360 would not match.
    EXPECT_EQ(lines(scrollEvents(c.direction, 3)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Directions, PointerScroll,
    ::testing::Values(ScrollCase{ScrollDirection::up, REL_WHEEL, REL_WHEEL_HI_RES, 1},
                      ScrollCase{ScrollDirection::down, REL_WHEEL, REL_WHEEL_HI_RES, -1},
                      ScrollCase{ScrollDirection::left, REL_HWHEEL, REL_HWHEEL_HI_RES, -1},
                      ScrollCase{ScrollDirection::right, REL_HWHEEL, REL_HWHEEL_HI_RES, 1}));

TEST(PointerEvents, TheSinksPointerIsNoMouseOfTheUsers) {
    // Marked as a mouse on purpose, so that only its phys or its name can rule it out. Otherwise
    // the tap could take the engine's own output for input.
    const DeviceMarks pointer{.mouse = true, .phys = pointerPhys, .name = pointerName};
    EXPECT_FALSE(isUserMouse(pointer));
    EXPECT_FALSE(isUserKeyboard(pointer));
}

}  // namespace
}  // namespace vostrel::evdev
