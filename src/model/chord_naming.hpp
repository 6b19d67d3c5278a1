#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/chord.hpp"

namespace vostrel {

// The symbols of the modifiers set in flags, in display order: "⌃⌥⇧⌘" with all four.
[[nodiscard]] std::string modifierPrefix(std::uint64_t flags);

// "F1" to "F20" for the function keys, the special keys' names, else the key's text in upper
// case; empty when there is no text, or when the text is a control character rather than
// something the key types.
[[nodiscard]] std::string keyName(std::uint16_t code, std::optional<std::string_view> text);

// The chord one recorded key press makes: macOS key code, keyboard-event flags and the text the
// key types with no modifier but shift. Nothing when no name can be formed or the chord may not
// be stored. Only the modifier bits of Chord::mask are kept.
[[nodiscard]] std::optional<Chord> chordFromKeyEvent(std::uint16_t code, std::uint64_t flags,
                                                     std::optional<std::string_view> text);

// The same for an X key press: the X key code (evdev code + 8), the X modifier state and the
// key's text. A key with no place on the macOS keyboard gives nothing.
[[nodiscard]] std::optional<Chord> chordFromXKeyEvent(std::uint32_t xKeyCode, std::uint32_t xState,
                                                      std::optional<std::string_view> text);

}  // namespace vostrel
