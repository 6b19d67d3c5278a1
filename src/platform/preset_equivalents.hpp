#pragma once

#include <linux/input-event-codes.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

#include "model/chord.hpp"

namespace vostrel {

// A key in the Linux desktop's own convention: modifier flags (control, option = Alt,
// shift, command = Super) around one evdev key.
struct KeyCombo {
    std::uint64_t flags = 0;
    int evdev = 0;
    bool operator==(const KeyCombo&) const = default;
};

// Window commands the desktop performs in its own way (a request to the window manager, or
// the desktop's shortcut for it).
enum class WindowCommand { showDesktop, minimize, fullscreen };

using PresetEquivalent = std::variant<KeyCombo, WindowCommand>;

namespace presets_detail {

inline constexpr std::uint64_t ctrl = Chord::control;
inline constexpr std::uint64_t alt = Chord::option;
inline constexpr std::uint64_t shift = Chord::shift;

inline const std::array<std::pair<std::string_view, PresetEquivalent>, 24> equivalents = {{
    {"Previous application", KeyCombo{alt, KEY_TAB}},
    {"Show desktop", WindowCommand::showDesktop},
    {"Minimize", WindowCommand::minimize},
    {"Toggle full screen", WindowCommand::fullscreen},
    // Linux desktops hide windows, not applications.
    {"Hide application", WindowCommand::minimize},
    {"New window", KeyCombo{ctrl, KEY_N}},
    {"Back", KeyCombo{alt, KEY_LEFT}},
    {"Forward", KeyCombo{alt, KEY_RIGHT}},
    {"Next tab", KeyCombo{ctrl, KEY_TAB}},
    {"Previous tab", KeyCombo{ctrl | shift, KEY_TAB}},
    {"New tab", KeyCombo{ctrl, KEY_T}},
    {"Close tab", KeyCombo{ctrl, KEY_W}},
    {"Reopen closed tab", KeyCombo{ctrl | shift, KEY_T}},
    {"Refresh", KeyCombo{ctrl, KEY_R}},
    {"Copy", KeyCombo{ctrl, KEY_C}},
    {"Paste", KeyCombo{ctrl, KEY_V}},
    {"Cut", KeyCombo{ctrl, KEY_X}},
    {"Undo", KeyCombo{ctrl, KEY_Z}},
    {"Redo", KeyCombo{ctrl | shift, KEY_Z}},
    {"Select all", KeyCombo{ctrl, KEY_A}},
    {"Save", KeyCombo{ctrl, KEY_S}},
    // The Super key alone opens the desktop's search (GNOME Activities, the KDE launcher).
    {"Spotlight", KeyCombo{0, KEY_LEFTMETA}},
    // Shift+Print takes an area screenshot on GNOME and KDE alike.
    {"Screenshot", KeyCombo{shift, KEY_SYSRQ}},
    // GTK's emoji chooser.
    {"Emoji picker", KeyCombo{ctrl, KEY_DOT}},
}};

}  // namespace presets_detail

// What a preset does on a Linux desktop where its macOS chord means nothing or something else.
// Presets without an entry are sent as their chord; the executor itself handles the desktop
// and overview presets and "Close window". One table for every back end.
[[nodiscard]] inline std::optional<PresetEquivalent> presetEquivalent(std::string_view preset) {
    for (const auto& [name, equivalent] : presets_detail::equivalents)
        if (name == preset) return equivalent;
    return std::nullopt;
}

}  // namespace vostrel
