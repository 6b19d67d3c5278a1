#pragma once

#include <linux/input-event-codes.h>

#include <array>
#include <cstdint>
#include <optional>

#include "model/chord.hpp"

namespace vostrel::evdev {

// The keys down on one device, as EVIOCGKEY gives them: one bit per key code.
using KeyBits = std::array<std::uint8_t, KEY_MAX / 8 + 1>;

[[nodiscard]] constexpr bool isDown(const KeyBits& keys, unsigned code) {
    return code <= KEY_MAX && (keys[code / 8] >> (code % 8) & 1) != 0;
}

constexpr void setDown(KeyBits& keys, unsigned code, bool down) {
    if (code > KEY_MAX) return;
    const auto bit = static_cast<std::uint8_t>(1u << (code % 8));
    keys[code / 8] = static_cast<std::uint8_t>(down ? keys[code / 8] | bit : keys[code / 8] & ~bit);
}

// The modifier flags of the keys down: either Control control, either Alt option, either
// Shift shift, either Super command.
[[nodiscard]] constexpr std::uint64_t modifierFlags(const KeyBits& keys) {
    std::uint64_t flags = 0;
    if (isDown(keys, KEY_LEFTCTRL) || isDown(keys, KEY_RIGHTCTRL)) flags |= Chord::control;
    if (isDown(keys, KEY_LEFTALT) || isDown(keys, KEY_RIGHTALT)) flags |= Chord::option;
    if (isDown(keys, KEY_LEFTSHIFT) || isDown(keys, KEY_RIGHTSHIFT)) flags |= Chord::shift;
    if (isDown(keys, KEY_LEFTMETA) || isDown(keys, KEY_RIGHTMETA)) flags |= Chord::command;
    return flags;
}

// A mouse may be grabbed only while it holds no button: a button held at the grab has its
// release go to the grab alone, and the applications would keep it down for ever.
[[nodiscard]] constexpr bool holdsButton(const KeyBits& keys) {
    for (unsigned code = BTN_MISC; code < BTN_JOYSTICK; ++code)
        if (isDown(keys, code)) return true;
    return false;
}

// The modifier flags the tap read from the keyboards for the frame it is handing on, on its
// thread and while it does: a chord sent from there at once has them without asking the
// keyboards a second time.
class HeldNow {
public:
    explicit HeldNow(std::uint64_t flags) : previous_(current_) { current_ = flags; }
    ~HeldNow() { current_ = previous_; }
    HeldNow(const HeldNow&) = delete;
    HeldNow& operator=(const HeldNow&) = delete;

    [[nodiscard]] static std::optional<std::uint64_t> flags() { return current_; }

private:
    std::optional<std::uint64_t> previous_;
    static inline thread_local std::optional<std::uint64_t> current_;
};

}  // namespace vostrel::evdev
