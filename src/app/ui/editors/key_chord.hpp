#pragma once

#include <QString>
#include <Qt>

#include <cstdint>
#include <optional>

#include "model/chord.hpp"

namespace vostrel {

// One key press as the recorder sees it.
struct KeyPress {
    // The X key code (evdev code + 8); 0 when the platform gives none.
    std::uint32_t xKeyCode = 0;
    Qt::KeyboardModifiers modifiers;
    // Qt::Key of the press, which already carries the shift level of the layout.
    int key = 0;
    // The text the press typed, with all modifiers applied.
    QString text;
    bool autoRepeat = false;
};

// What a key press does to a waiting recorder.
enum class KeyOutcome { ignore, cancel, refuse, record };

struct KeyVerdict {
    KeyOutcome outcome = KeyOutcome::ignore;
    std::optional<Chord> chord;  // with record only
};

// Ctrl, Alt, Shift and Super as control, option, shift and command.
[[nodiscard]] std::uint64_t flagsFromModifiers(Qt::KeyboardModifiers modifiers);

// The macOS key code of the key in the same place on a US keyboard.
[[nodiscard]] std::optional<std::uint16_t> macKeyCode(std::uint32_t xKeyCode);

// The text the key types with no modifier other than shift, when it types any.
[[nodiscard]] std::optional<QString> unmodifiedText(const KeyPress& press);

// Repeats and bare modifier keys are ignored, Esc cancels, a press that makes no storable chord
// is refused.
[[nodiscard]] KeyVerdict interpret(const KeyPress& press);

}  // namespace vostrel
