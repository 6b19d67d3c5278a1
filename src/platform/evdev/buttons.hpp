#pragma once

#include <linux/input-event-codes.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vostrel::evdev {

// The system's button number of an evdev button code: code − BTN_LEFT for the mouse buttons
// (left 0, right 1, middle 2, side 3, extra 4, forward 5, back 6, task 7, …), which is the
// numbering X11 gives them too (BTN_SIDE is X button 8, system button 3), so a configuration
// means the same on both back ends. Other codes are not mouse buttons.
[[nodiscard]] constexpr std::optional<std::int64_t> systemButton(std::uint16_t code) {
    if (code < BTN_MOUSE || code >= BTN_JOYSTICK) return std::nullopt;
    return static_cast<std::int64_t>(code - BTN_LEFT);
}

// The kernel's name of a mouse button code, as evtest and libinput show it; empty for codes
// without one.
[[nodiscard]] constexpr std::string_view codeName(std::uint16_t code) {
    constexpr std::string_view names[] = {"BTN_LEFT",  "BTN_RIGHT",   "BTN_MIDDLE", "BTN_SIDE",
                                          "BTN_EXTRA", "BTN_FORWARD", "BTN_BACK",   "BTN_TASK"};
    if (code < BTN_LEFT || code > BTN_TASK) return {};
    return names[code - BTN_LEFT];
}

// The inverse, none for numbers without a mouse button code.
[[nodiscard]] constexpr std::optional<std::uint16_t> buttonCode(std::int64_t button) {
    if (button < 0 || button >= BTN_JOYSTICK - BTN_MOUSE) return std::nullopt;
    return static_cast<std::uint16_t>(BTN_LEFT + button);
}

}  // namespace vostrel::evdev
