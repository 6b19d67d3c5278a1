#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

// One key combination: a macOS virtual key code, keyboard-event modifier bits and the text the
// user sees. Stored and sent as is; the constructor checks nothing, `valid` does.
struct Chord {
    std::uint16_t code = 0;
    std::uint64_t flags = 0;
    std::string name;

    // Modifier bits in the keyboard-event flag layout.
    static constexpr std::uint64_t capsLock = 0x10000;
    static constexpr std::uint64_t shift = 0x20000;
    static constexpr std::uint64_t control = 0x40000;
    static constexpr std::uint64_t option = 0x80000;
    static constexpr std::uint64_t command = 0x100000;
    static constexpr std::uint64_t numericPad = 0x200000;
    static constexpr std::uint64_t secondaryFunction = 0x800000;

    // The only modifier bits an ordinary chord may carry.
    static constexpr std::uint64_t mask = 0x1E0000;

    struct Modifier {
        std::uint64_t flag;
        std::string_view symbol;
    };
    // Display order of the modifier symbols in chord names.
    static constexpr std::array<Modifier, 4> mods{{
        {control, "⌃"},
        {option, "⌥"},
        {shift, "⇧"},
        {command, "⌘"},
    }};

    // Key codes of F1 to F20, in that order.
    static constexpr std::array<std::uint16_t, 20> function{
        122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111, 105, 107, 113, 106, 64, 79, 80, 90};

    struct SpecialKey {
        std::uint16_t code;
        std::string_view name;
    };
    // Named special keys.
    static constexpr std::array<SpecialKey, 13> special{{
        {48, "⇥"},
        {49, "Space"},
        {51, "⌫"},
        {36, "↩"},
        {123, "←"},
        {124, "→"},
        {125, "↓"},
        {126, "↑"},
        {115, "Home"},
        {119, "End"},
        {116, "Page Up"},
        {121, "Page Down"},
        {117, "⌦"},
    }};

    // 1 for F1 ... 20 for F20, nothing for any other code.
    [[nodiscard]] static std::optional<int> functionNumber(std::uint16_t code);
    // The name of a special key, nothing for any other code.
    [[nodiscard]] static std::optional<std::string_view> specialName(std::uint16_t code);

    // Whether the chord may be stored (recorder and configuration validity).
    [[nodiscard]] bool valid() const;

    // What the user sees: a window shortcut's title when code and flags match one, else `name`.
    // Defined with the display names.
    [[nodiscard]] std::string displayName() const;

    // Names are compared as Unicode text: canonically equivalent spellings are equal.
    bool operator==(const Chord& other) const;
};

}  // namespace vostrel
