#include "platform/evdev/frame_filter.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "manual_scheduler.hpp"

namespace vostrel::evdev {
namespace {

using Events = std::vector<Event>;

Event key(std::uint16_t code, std::int32_t value, std::uint64_t time = 7) {
    return {EV_KEY, code, value, time};
}
Event rel(std::uint16_t code, std::int32_t value) {
    return {EV_REL, code, value, 7};
}
Event report() {
    return {EV_SYN, SYN_REPORT, 0, 7};
}

// A handler that swallows the presses of the buttons given and records what it is told.
struct Handler {
    std::set<std::int64_t> swallowing;
    std::vector<std::string> told;

    FrameFilter::Decide decide() {
        return [this](MouseEventType type, const MouseEvent& event) {
            told.push_back(std::to_string(static_cast<unsigned>(type)) + " " +
                           std::to_string(event.button) + " " + std::to_string(event.flags) + " " +
                           std::to_string(event.timestamp));
            return isPress(type) && swallowing.contains(event.button);
        };
    }
};

TEST(FrameFilter, WithNothingSwallowedEveryFramePassesUnchanged) {
    FrameFilter filter;
    Handler handler;
    const std::vector<Events> frames = {
        {key(BTN_LEFT, 1), report()},
        {rel(REL_X, 5), rel(REL_Y, -3), key(BTN_SIDE, 1), report()},
        {rel(REL_WHEEL, 1), rel(REL_WHEEL_HI_RES, 120), report()},
        {rel(REL_HWHEEL_HI_RES, 30), report()},  // a fraction of a notch
        {{EV_MSC, MSC_SCAN, 0x90004, 7}, key(BTN_EXTRA, 1), report()},
        {key(BTN_EXTRA, 0), key(BTN_SIDE, 0), key(BTN_LEFT, 0), report()},
    };
    for (const auto& frame : frames) EXPECT_EQ(filter.frame(frame, 0, handler.decide()), frame);
    EXPECT_FALSE(filter.holds());
    EXPECT_EQ(handler.told.size(), 6u);
}

TEST(FrameFilter, SwallowedPressAndItsReleaseAreDroppedAndTheRestKeepsItsOrder) {
    FrameFilter filter;
    Handler handler{{3}, {}};
    EXPECT_EQ(filter.frame(Events{rel(REL_X, 2), key(BTN_SIDE, 1), rel(REL_Y, 1), report()}, 0,
                           handler.decide()),
              (Events{rel(REL_X, 2), rel(REL_Y, 1), report()}));
    // Autorepeat of the swallowed button, and a frame of nothing else, leave nothing to write.
    EXPECT_TRUE(filter.frame(Events{key(BTN_SIDE, 2), report()}, 0, handler.decide()).empty());
    // The mapping may change meanwhile: the release follows the press.
    handler.swallowing.clear();
    EXPECT_TRUE(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()).empty());
    EXPECT_FALSE(filter.holds());
    // Both were told, press and release.
    EXPECT_EQ(handler.told, (std::vector<std::string>{"25 3 0 7", "26 3 0 7"}));
}

TEST(FrameFilter, ButtonsAreToldWithTheirSystemNumbersTypesFlagsAndTimes) {
    FrameFilter filter;
    Handler handler;
    (void)filter.frame(Events{key(BTN_LEFT, 1, 100), key(BTN_RIGHT, 1, 100),
                              key(BTN_MIDDLE, 1, 100), key(BTN_TASK, 1, 100), report()},
                       0x40000, handler.decide());
    (void)filter.frame(Events{key(BTN_LEFT, 0, 200), key(BTN_RIGHT, 0, 200), report()}, 0,
                       handler.decide());
    EXPECT_EQ(handler.told,
              (std::vector<std::string>{"1 0 262144 100", "3 1 262144 100", "25 2 262144 100",
                                        "25 7 262144 100", "2 0 0 200", "4 1 0 200"}));
}

TEST(FrameFilter, KeysThatAreNotMouseButtonsPassUntold) {
    FrameFilter filter;
    Handler handler{{0}, {}};
    const Events frame{key(BTN_0, 1), key(KEY_A, 1), key(BTN_TOUCH, 1), report()};
    EXPECT_EQ(filter.frame(frame, 0, handler.decide()), frame);
    EXPECT_TRUE(handler.told.empty());
}

TEST(FrameFilter, ReleaseAllLetsGoOfWhatTheCloneHoldsOnly) {
    FrameFilter filter;
    Handler handler{{3}, {}};
    (void)filter.frame(Events{key(BTN_LEFT, 1), key(BTN_SIDE, 1), key(BTN_EXTRA, 1), report()}, 0,
                       handler.decide());
    (void)filter.frame(Events{key(BTN_EXTRA, 0), report()}, 0, handler.decide());
    EXPECT_TRUE(filter.holds());
    const auto released = filter.releaseAll();
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].type, EV_KEY);
    EXPECT_EQ(released[0].code, BTN_LEFT);
    EXPECT_EQ(released[0].value, 0);
    EXPECT_EQ(released[1].code, SYN_REPORT);
    EXPECT_FALSE(filter.holds());
    EXPECT_TRUE(filter.releaseAll().empty());
}

TEST(FrameFilter, AfterLostEventsAReleaseOfAForgottenSwallowedPressPasses) {
    // The handler forgot the press too; the clone never had it down, so its release changes
    // nothing there.
    FrameFilter filter;
    Handler handler{{3}, {}};
    (void)filter.frame(Events{key(BTN_SIDE, 1), report()}, 0, handler.decide());
    filter.forgetSwallowed();
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 0), report()}, 0, handler.decide()),
              (Events{key(BTN_SIDE, 0), report()}));
}

// The work a decision leaves runs at its own event, before the next one is decided: a lone
// click's chord comes in its order, and posts reach the main thread in event order.
TEST(FrameFilter, EachDecisionIsCarriedOutBeforeTheNextEvent) {
    FrameFilter filter;
    std::vector<std::string> log;
    testing::ManualScheduler main;
    const FrameFilter::Decide decide = [&](MouseEventType type, const MouseEvent& event) {
        const std::string what = std::to_string(static_cast<unsigned>(type)) + " " +
                                 std::to_string(event.button);
        log.push_back("decide " + what);
        if (event.button == 3)
            return TapDecision{true, TapDecision::Runs::here, [&log, what] {
                                   log.push_back("here " + what);
                               }};
        return TapDecision{false, TapDecision::Runs::posted,
                           [&log, what] { log.push_back("posted " + what); }, &main};
    };
    EXPECT_EQ(filter.frame(Events{key(BTN_SIDE, 1), key(BTN_EXTRA, 1), report()}, 0, decide),
              (Events{key(BTN_EXTRA, 1), report()}));
    EXPECT_EQ(log, (std::vector<std::string>{"decide 25 3", "here 25 3", "decide 25 4"}));
    main.drain();
    EXPECT_EQ(log.back(), "posted 25 4");
}

}  // namespace
}  // namespace vostrel::evdev
