#pragma once

#include <bitset>
#include <cstdint>

#include "platform/x11/button_mapping.hpp"

namespace vostrel::x11 {

// X buttons 1 to 255, by number.
using XButtons = std::bitset<256>;

// The four modifiers of the emergency click, in the core protocol's mask.
inline constexpr std::uint16_t emergencyMods = xShift | xControl | xMod1 | xMod4;

// Buttons 4 to 7 are the wheel's, never reported nor grabbed.
[[nodiscard]] constexpr bool isWheel(std::uint32_t button) {
    return button >= 4 && button <= 7;
}

}  // namespace vostrel::x11
