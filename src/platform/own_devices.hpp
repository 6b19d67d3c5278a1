#pragma once

#include <string_view>

namespace vostrel {

// Vostrel's own virtual input devices carry these physical paths, so that neither the tap nor
// the device list takes them for the user's: a mouse's clone keeps the mouse's name.
inline constexpr std::string_view clonePhys = "vostrel-mouse/clone";
inline constexpr std::string_view keyboardPhys = "vostrel-mouse/keyboard";
inline constexpr std::string_view keyboardName = "Vostrel Mouse keyboard";
// The pointer that clicks and scrolls for the click and scroll actions.
inline constexpr std::string_view pointerPhys = "vostrel-mouse/pointer";
inline constexpr std::string_view pointerName = "Vostrel Mouse pointer";

[[nodiscard]] constexpr bool isOwnDevice(std::string_view phys, std::string_view name) {
    return phys.starts_with("vostrel-mouse/") || name == keyboardName || name == pointerName;
}

// What selecting an input device needs to know of it, from udev.
struct DeviceMarks {
    bool mouse = false;     // ID_INPUT_MOUSE
    bool touchpad = false;  // ID_INPUT_TOUCHPAD
    bool keyboard = false;  // ID_INPUT_KEYBOARD
    std::string_view phys;
    std::string_view name;
};

// A mouse of the user's: listed, and tapped by the evdev back end.
[[nodiscard]] constexpr bool isUserMouse(const DeviceMarks& device) {
    return device.mouse && !device.touchpad && !isOwnDevice(device.phys, device.name);
}

// A keyboard whose held modifiers count, read only.
[[nodiscard]] constexpr bool isUserKeyboard(const DeviceMarks& device) {
    return device.keyboard && !isOwnDevice(device.phys, device.name);
}

}  // namespace vostrel
