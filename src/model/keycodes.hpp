#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace vostrel {

// Chords store macOS virtual key codes; on Linux a key is the evdev code of the key in the same
// position on a US keyboard. An X key code is the evdev code plus xKeyCodeOffset.
struct KeyPosition {
    std::uint16_t mac;
    int evdev;
};

// Every key of a US (ANSI) keyboard, with its modifiers and keypad, and the few extra keys of
// ISO and JIS boards; one entry per key, so the mapping is one-to-one both ways.
[[nodiscard]] std::span<const KeyPosition> keyPositions();

[[nodiscard]] std::optional<std::uint16_t> macFromEvdev(int evdev);
[[nodiscard]] std::optional<int> evdevFromMac(std::uint16_t mac);

inline constexpr int xKeyCodeOffset = 8;

// The keyboard-event flag bits of an X modifier state: Shift gives shift 0x20000, Lock caps lock
// 0x10000, Control control 0x40000, Mod1 (Alt) option 0x80000, Mod4 (Super) command 0x100000.
[[nodiscard]] std::uint64_t flagsFromXState(std::uint32_t state);

}  // namespace vostrel
