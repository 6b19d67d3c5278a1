#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace vostrel::x11 {

// A key in the Linux desktop's own convention: modifier flags (control, option = Alt,
// shift, command = Super) around one evdev key.
struct KeyCombo {
    std::uint64_t flags = 0;
    int evdev = 0;
    bool operator==(const KeyCombo&) const = default;
};

// Window commands the window manager performs on request.
enum class WindowCommand { showDesktop, minimize, fullscreen };

using Equivalent = std::variant<KeyCombo, WindowCommand>;

// What a preset does on a Linux desktop where its macOS chord means nothing or something else.
// Presets without an entry are sent as their chord; the executor itself handles the desktop
// and overview presets and "Close window".
[[nodiscard]] std::optional<Equivalent> presetEquivalent(std::string_view preset);

}  // namespace vostrel::x11
