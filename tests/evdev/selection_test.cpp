// Device selection, button numbers, held keys, access sentences and the choice of back end.
#include <gtest/gtest.h>

#include "platform/evdev/access.hpp"
#include "platform/evdev/backend.hpp"
#include "platform/evdev/buttons.hpp"
#include "platform/evdev/key_state.hpp"
#include "platform/own_devices.hpp"
#include "platform/x11/button_mapping.hpp"

namespace vostrel::evdev {
namespace {

TEST(Buttons, NumberedAsOnX11) {
    // The X server numbers BTN_SIDE 8, BTN_EXTRA 9, BTN_FORWARD 10, BTN_BACK 11, BTN_TASK 12.
    const struct {
        // The kernel's code for the button.
        std::uint16_t code;
        // The number used in rules and messages, counted from 0.
        std::int64_t system;
        // The X server's number. Right and middle change places (1 is X 3, 2 is X 2), and from
        // BTN_SIDE on it is the system number plus 5, since X gives 4 to 7 to scrolling.
        std::uint32_t x;
    } cases[] = {
        {BTN_LEFT, 0, 1},  {BTN_RIGHT, 1, 3},    {BTN_MIDDLE, 2, 2}, {BTN_SIDE, 3, 8},
        {BTN_EXTRA, 4, 9}, {BTN_FORWARD, 5, 10}, {BTN_BACK, 6, 11},  {BTN_TASK, 7, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(systemButton(c.code), c.system) << c.code;
        EXPECT_EQ(x11::systemButton(c.x), c.system) << c.code;
        // The way back as well: the code found for a number must be the one it came from.
        EXPECT_EQ(buttonCode(c.system), c.code);
    }
    // BTN_0 and BTN_9 lie just below the mouse buttons and BTN_JOYSTICK just above, so a range
    // drawn too wide would show here. The braces give the list one type, as the macros are plain
    // ints.
    for (std::uint16_t code : {std::uint16_t{KEY_A}, std::uint16_t{BTN_0}, std::uint16_t{BTN_9},
                               std::uint16_t{BTN_JOYSTICK}, std::uint16_t{BTN_TOUCH}})
        EXPECT_FALSE(systemButton(code)) << code;
    // One number below the range and one beyond it; neither has a code.
    EXPECT_FALSE(buttonCode(-1));
    EXPECT_FALSE(buttonCode(16));
}

TEST(KeyState, AMouseIsGrabbedOnlyWhileItHoldsNoButton) {
    KeyBits keys{};
    EXPECT_FALSE(holdsButton(keys));
    setDown(keys, KEY_A, true);  // keys of a keyboard-mouse do not hold the grab
    EXPECT_FALSE(holdsButton(keys));
    // BTN_0 holds the grab too, although it has no system number: any button counts here, not just
    // those that can be mapped.
    for (unsigned code :
         {unsigned{BTN_LEFT}, unsigned{BTN_SIDE}, unsigned{BTN_TASK}, unsigned{BTN_0}}) {
        // New for each code, so that a bit left from an earlier one cannot make the check pass.
        KeyBits held{};
        setDown(held, code, true);
        EXPECT_TRUE(holdsButton(held)) << code;
        setDown(held, code, false);
        EXPECT_FALSE(holdsButton(held)) << code;
    }
}

TEST(KeyState, ModifierFlagsOfEitherKey) {
    const struct {
        std::vector<unsigned> keys;
        // The flags of the modifiers held, joined by or. The last row gives 0x40000 + 0x80000 +
        // 0x20000 + 0x100000 = 0x1E0000, so Caps Lock adds nothing, and both Shift keys together
        // still give 0x20000.
        std::uint64_t flags;
    } cases[] = {
        {{}, 0},
        {{KEY_A}, 0},
        {{KEY_LEFTCTRL}, 0x40000},
        {{KEY_RIGHTCTRL}, 0x40000},
        {{KEY_RIGHTALT}, 0x80000},
        {{KEY_LEFTSHIFT, KEY_RIGHTSHIFT}, 0x20000},
        {{KEY_RIGHTMETA}, 0x100000},
        {{KEY_LEFTCTRL, KEY_LEFTALT, KEY_LEFTSHIFT, KEY_LEFTMETA, KEY_CAPSLOCK}, 0x1E0000},
    };
    for (const auto& c : cases) {
        KeyBits keys{};
        for (unsigned code : c.keys) setDown(keys, code, true);
        EXPECT_EQ(modifierFlags(keys), c.flags);
    }
}

TEST(Selection, TheUsersMiceAndKeyboardsNotTouchpadsNorOurOwnDevices) {
    const struct {
        // The three marks stand for mouse, touchpad and keyboard, followed by phys and name.
        DeviceMarks marks;
        // What is expected. Both can be true, as for the combined device, and a touchpad is
        // refused even though it bears the mouse mark.
        bool mouse, keyboard;
    } cases[] = {
        {{true, false, false, "usb-0000:00:14.0-1/input0", "Logitech MX Master 3"}, true, false},
        {{true, true, false, "i8042/serio1/input0", "SynPS/2 Synaptics TouchPad"}, false, false},
        {{false, false, true, "isa0060/serio0/input0", "AT Translated Set 2 keyboard"},
         false,
         true},
        {{true, false, true, "usb-1/input2", "Wireless Combo"}, true, true},
        {{true, false, false, clonePhys, "Logitech MX Master 3"}, false, false},
        {{false, false, true, keyboardPhys, keyboardName}, false, false},
        {{false, false, true, "", keyboardName}, false, false},
        {{false, false, false, "", "Power Button"}, false, false},
    };
    // The clone has the same name and marks as the real mouse in the first row, so phys alone must
    // rule it out. Our own keyboard is known by its name even when phys is empty.
    for (const auto& c : cases) {
        EXPECT_EQ(isUserMouse(c.marks), c.mouse) << c.marks.name;
        EXPECT_EQ(isUserKeyboard(c.marks), c.keyboard) << c.marks.name;
    }
}

TEST(Access, SaysWhatIsMissingAndWhatToDo) {
    // The last two figures are counts, and there is a problem when the second is smaller than the
    // first. With 0 and 0 nothing is missing, so having no mouse at all is not reported.
    EXPECT_EQ(accessProblem({true, true, 2, 2}), std::nullopt);
    EXPECT_EQ(accessProblem({true, true, 0, 0}), std::nullopt);
    // Both marks are false here, and the sentence expected is the one about the module. The
    // sentence about /dev/uinput is checked with the first mark true.
    const auto module = accessProblem({false, false, 1, 1});
    ASSERT_TRUE(module);
    EXPECT_NE(module->find("sudo modprobe uinput"), std::string::npos);
    const auto uinput = accessProblem({true, false, 1, 1});
    ASSERT_TRUE(uinput);
    EXPECT_NE(uinput->find("/dev/uinput"), std::string::npos);
    EXPECT_NE(uinput->find("udev rule"), std::string::npos);
    // Of two mice one is out of reach, which is enough for a sentence. The checks look for
    // fragments, so the rest of the wording may change.
    const auto mouse = accessProblem({true, true, 2, 1});
    ASSERT_TRUE(mouse);
    EXPECT_NE(mouse->find("read your mouse"), std::string::npos);
}

TEST(Backend, ChosenByArgumentVariableOrSession) {
    using Args = std::vector<std::string>;
    const struct {
        Args arguments;
        // The variable outweighs the session, and an argument outweighs both. A variable with an
        // unknown value, such as "other", is passed over and the session decides.
        std::optional<std::string_view> variable, session;
        // Decides when no session is named: the first row gives x11, the fourth evdev.
        bool wayland;
        Backend chosen;
    } cases[] = {
        {{"engine"}, {}, {}, false, Backend::x11},
        {{"engine"}, {}, "x11", false, Backend::x11},
        {{"engine"}, {}, "wayland", false, Backend::evdev},
        {{"engine"}, {}, {}, true, Backend::evdev},
        {{"engine"}, "evdev", "x11", false, Backend::evdev},
        {{"engine"}, "x11", "wayland", true, Backend::x11},
        {{"engine"}, "other", "wayland", false, Backend::evdev},
        {{"engine", "--input=evdev"}, "x11", "x11", false, Backend::evdev},
        {{"engine", "--input=x11", "--vostrel", "1", "U"}, {}, "wayland", true, Backend::x11},
        // After "--vostrel" come the main program's own arguments.
        {{"engine", "--vostrel", "--input=evdev", "U"}, {}, {}, false, Backend::x11},
    };
    // The last argument labels a failure, so each row needs at least one: back on an empty vector
    // is undefined.
    for (const auto& c : cases)
        EXPECT_EQ(chooseBackend(c.arguments, c.variable, c.session, c.wayland), c.chosen)
            << c.arguments.back();
}

}  // namespace
}  // namespace vostrel::evdev
