// The real engine on the evdev back end under sway (engine_on_evdev.hpp): what a Wayland window
// receives. Run by scripts/vm-test.sh in a virtual machine (ctest label vm-wayland).

#include <gtest/gtest.h>

#include <string>

#include "engine_on_evdev.hpp"
#include "sway_window.hpp"

namespace vostrel::testing {
namespace {

class EngineUnderSwayTest : public EngineOnEvdevTest {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        // The window first: wev started with a pointer already plugged is gone from sway's
        // tree at once.
        ASSERT_TRUE(window.start()) << window.error();
        EngineOnEvdevTest::SetUp();
    }

    SwayWindow window;
};

TEST_F(EngineUnderSwayTest, AMappedClickReachesTheWindowAsItsChordAnUnmappedOneAsTheClick) {
    // 0x0B is B's key code in stored chords.
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));
    // Onto the window through the clone, once sway has taken it.
    for (int i = 0; i < 100 && window.output().find("wl_pointer] enter") == std::string::npos;
         ++i) {
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 4}, {EV_REL, REL_Y, 3}}));
        window.printed("wl_pointer] enter", 100ms);
    }
    ASSERT_TRUE(window.printed("wl_pointer] enter", 0ms)) << window.output();

    click(BTN_SIDE);
    // xkb key codes are evdev's plus 8: B is 56, with Ctrl held.
    EXPECT_TRUE(window.printed("key: 56; state: 0", 5s)) << window.output();
    EXPECT_NE(window.output().find("depressed: 00000004"), std::string::npos) << window.output();
    click(BTN_EXTRA);
    EXPECT_TRUE(window.printed("button: 276 (extra), state: 0", 5s)) << window.output();
    EXPECT_EQ(window.output().find("button: 275"), std::string::npos) << window.output();
}

}  // namespace
}  // namespace vostrel::testing
