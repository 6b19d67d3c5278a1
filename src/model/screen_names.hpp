#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "model/action.hpp"
#include "model/chord.hpp"
#include "model/presets.hpp"

namespace vostrel {

// What a Linux desktop shows for the names the configuration stores. Stored chord names and
// preset names keep their macOS spelling, so files move between systems unchanged; on screen a
// chord reads as Linux desktops write shortcuts (Ctrl+Alt+Shift+Super+K, derived from its code
// and flags) and presets and window shortcuts by the Linux desktop's words.

// "Ctrl+Alt+Shift+Super+K": the modifiers of `flags` in the chord naming order, then the key of
// `code` at its US keyboard position. A code with no known key takes the key from `stored`
// (a stored chord name, its modifier symbols dropped).
[[nodiscard]] std::string shortcutText(std::uint16_t code, std::uint64_t flags,
                                       std::string_view stored = {});
// The modifier part alone, each followed by "+": "Ctrl+Alt+Shift+Super+" for all four.
[[nodiscard]] std::string modifierText(std::uint64_t flags);
// The key of a code at its US keyboard position ("K", "1", "F5", "Space", "Left"), or empty.
[[nodiscard]] std::string keyText(std::uint16_t code);

// A preset name as shown ("Mission Control" reads "Overview"); names that mean the same on
// Linux are shown as they are.
[[nodiscard]] std::string_view screenPresetName(std::string_view name);
// A window shortcut's title as shown.
[[nodiscard]] std::string_view screenTitle(const WindowShortcut& shortcut);
// A Space direction's title as shown: "Previous Workspace", "Next Workspace".
[[nodiscard]] std::string_view screenTitle(SpaceDirection direction);

// Chord.displayName, Action.title and Action.mappingTitle in the Linux desktop's words.
[[nodiscard]] std::string screenName(const Chord& chord);
[[nodiscard]] std::string screenTitle(const Action& action);
[[nodiscard]] std::string screenMappingTitle(const Action& action);

}  // namespace vostrel
