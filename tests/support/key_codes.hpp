#pragma once

#include <cstdint>

#include "model/keycodes.hpp"

namespace vostrel::testing {

// The X key code of an evdev key code (linux/input-event-codes.h), as an X server reports it.
constexpr std::uint32_t xKeyCode(int evdev) {
    return static_cast<std::uint32_t>(evdev + xKeyCodeOffset);
}

}  // namespace vostrel::testing
