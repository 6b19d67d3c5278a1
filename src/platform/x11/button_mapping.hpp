#pragma once

#include <cstdint>
#include <optional>

namespace vostrel::x11 {

// The system's button number of an X button: 1 primary → 0, 3 secondary → 1, 2 middle → 2,
// 8 → 3, 9 → 4, 10 and up → n − 5. The wheel buttons 4 to 7 and anything outside 1…255 have none.
[[nodiscard]] constexpr std::optional<std::int64_t> systemButton(std::uint32_t xButton) {
    switch (xButton) {
        case 1:
            return 0;
        case 3:
            return 1;
        case 2:
            return 2;
        case 8:
            return 3;
        case 9:
            return 4;
        default:
            break;
    }
    if (xButton >= 10 && xButton <= 255) return static_cast<std::int64_t>(xButton) - 5;
    return std::nullopt;
}

// The inverse: the X button of a system button number, none outside 0…250.
[[nodiscard]] constexpr std::optional<std::uint32_t> xButton(std::int64_t button) {
    switch (button) {
        case 0:
            return 1;
        case 1:
            return 3;
        case 2:
            return 2;
        case 3:
            return 8;
        case 4:
            return 9;
        default:
            break;
    }
    if (button >= 5 && button <= 250) return static_cast<std::uint32_t>(button + 5);
    return std::nullopt;
}

// X modifier mask bits (core protocol numbering).
inline constexpr std::uint16_t xShift = 1u << 0;
inline constexpr std::uint16_t xLock = 1u << 1;
inline constexpr std::uint16_t xControl = 1u << 2;
inline constexpr std::uint16_t xMod1 = 1u << 3;
inline constexpr std::uint16_t xMod2 = 1u << 4;
inline constexpr std::uint16_t xMod3 = 1u << 5;
inline constexpr std::uint16_t xMod4 = 1u << 6;
inline constexpr std::uint16_t xMod5 = 1u << 7;

}  // namespace vostrel::x11
