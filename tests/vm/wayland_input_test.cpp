// Input from uinput devices as a Wayland window receives it, under sway with libinput: run by
// scripts/vm-test.sh (ctest label vm-wayland), which starts sway in the virtual machine and sets
// WAYLAND_DISPLAY and SWAYSOCK. The window is wev's, which prints what it receives.

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "sway_window.hpp"
#include "uinput_devices.hpp"

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;

class WaylandInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        std::string why;
        if (!uinputAvailable(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(wev.start()) << wev.error();
        ASSERT_TRUE(mouse.create(VirtualDevice::mouse("Vostrel Wayland Mouse"))) << mouse.error();
        ASSERT_TRUE(keyboard.create(VirtualDevice::keyboard("Vostrel Wayland Keys")))
            << keyboard.error();
        ASSERT_TRUE(swayHasInput("Vostrel Wayland Mouse", "pointer", 10s));
        ASSERT_TRUE(swayHasInput("Vostrel Wayland Keys", "keyboard", 10s));
        // Onto the window, which fills the output.
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 40}, {EV_REL, REL_Y, 30}}));
        ASSERT_TRUE(wev.printed("wl_pointer] enter", 5s)) << wev.output();
    }

    SwayWindow wev;
    VirtualDevice mouse;
    VirtualDevice keyboard;
};

TEST_F(WaylandInputTest, TheWindowGetsEveryVirtualMouseButtonAndKeyboardKey) {
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 0}}));
    EXPECT_TRUE(wev.printed("button: 272 (left), state: 0", 5s)) << wev.output();
    // The button the next test grabs away arrives like any other while nobody grabs it.
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 0}}));
    EXPECT_TRUE(wev.printed("button: 275", 5s)) << wev.output();
    ASSERT_TRUE(keyboard.write({{EV_KEY, KEY_LEFTCTRL, 1}, {EV_KEY, KEY_A, 1}}));
    ASSERT_TRUE(keyboard.write({{EV_KEY, KEY_A, 0}, {EV_KEY, KEY_LEFTCTRL, 0}}));
    // xkb key codes are evdev's plus 8.
    EXPECT_TRUE(wev.printed("key: 38; state: 0", 5s)) << wev.output();
    EXPECT_NE(wev.output().find("depressed: 00000004"), std::string::npos)
        << "Ctrl held with the key\n"
        << wev.output();
}

TEST_F(WaylandInputTest, NothingOfAGrabbedMouseReachesTheWindow) {
    EventReader grabber;
    ASSERT_TRUE(grabber.open(mouse.node()));
    ASSERT_EQ(grabber.grab(), 0);
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 0}}));
    ASSERT_EQ(describe(grabber.drain(100ms)), "{BTN_SIDE=1 BTN_SIDE=0}");
    ASSERT_EQ(grabber.ungrab(), 0);
    // A click after the grab ends marks how far the window's input has come.
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 0}}));
    ASSERT_TRUE(wev.printed("button: 272 (left), state: 0", 5s)) << wev.output();
    EXPECT_EQ(wev.output().find("button: 275"), std::string::npos) << wev.output();
}

}  // namespace
}  // namespace vostrel::testing
