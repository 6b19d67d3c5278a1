// The real engine under sway: a desktop switch preset goes to sway's IPC. A program of its own,
// run after every other vm-wayland test: in the guest a wev started after some earlier tests
// was seen never to be placed in sway's tree, and every later one with it.

#include <gtest/gtest.h>

#include <string>

#include "engine_under_sway.hpp"

namespace vostrel::testing {
namespace {

// Two clients of the test's, each on a desktop of its own; no wev, whose window was the one
// seen missing from sway's tree after earlier tests.
class EngineSwitchingSwaysDesktopsTest : public EngineOnEvdevTest {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        // Started before the test's mouse is plugged, as the other sway tests do.
        ASSERT_TRUE(one.start()) << "the first client did not map";
        ASSERT_TRUE(two.start()) << "the second client did not map";
        EngineOnEvdevTest::SetUp();
        host.extraEnvironment = {std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY"),
                                 std::string("SWAYSOCK=") + std::getenv("SWAYSOCK")};
    }

    AppWindow one{"org.example.One"}, two{"org.example.Two"};
};

TEST_F(EngineSwitchingSwaysDesktopsTest, ADesktopSwitchPresetMovesSwaysWorkspaceAndIsReported) {
    ASSERT_TRUE(swaymsg(two.criteria() + " move to workspace 2"));
    ASSERT_TRUE(one.focus());
    ASSERT_EQ(focusedWorkspace(), "1");
    Config config = sideClick(Action::preset("Next desktop"));
    config.profiles.at("*").rules[ruleKey(4, Trigger::click)] = Action::preset("Previous desktop");
    ASSERT_NO_FATAL_FAILURE(start(config));

    click(BTN_SIDE);
    EXPECT_TRUE(eventually([] { return focusedWorkspace() == "2"; }, 5s)) << focusedWorkspace();
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(124)));
    click(BTN_EXTRA);
    EXPECT_TRUE(eventually([] { return focusedWorkspace() == "1"; }, 5s)) << focusedWorkspace();
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(123)));
    // sway did it: nothing was typed, nothing failed.
    EXPECT_EQ(describe(keyboard.drain(200ms)), "{}");
    for (const auto& message : host.received())
        if (const auto* failure = message.as<EngineMessage::Error>())
            ADD_FAILURE() << failure->text;
    EXPECT_TRUE(swaymsg(two.criteria() + " move to workspace 1"));
}

}  // namespace
}  // namespace vostrel::testing
