#include "platform/x11/preset_equivalents.hpp"

#include <linux/input-event-codes.h>

#include <array>
#include <utility>

#include "model/chord.hpp"

namespace vostrel::x11 {
namespace {

constexpr std::uint64_t ctrl = Chord::control;
constexpr std::uint64_t alt = Chord::option;
constexpr std::uint64_t shift = Chord::shift;

const std::array<std::pair<std::string_view, Equivalent>, 24> table = {{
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

}  // namespace

std::optional<Equivalent> presetEquivalent(std::string_view preset) {
    for (const auto& [name, equivalent] : table)
        if (name == preset) return equivalent;
    return std::nullopt;
}

}  // namespace vostrel::x11
