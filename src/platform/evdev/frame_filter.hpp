#pragma once

#include <linux/input-event-codes.h>

#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/event_tap.hpp"

namespace vostrel::evdev {

// One evdev event; `time` in nanoseconds on the monotonic clock.
struct Event {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    std::uint64_t time = 0;

    bool operator==(const Event&) const = default;
};

// What of a grabbed mouse's frames goes on to its clone. Each press and release of a mouse
// button is decided by the handler; a swallowed press and its release are dropped, and every
// other event passes in its original order (motion and wheels untouched). While a followed
// button is held, a frame's REL_X and REL_Y are handed to the handler as one `mouseMoved`
// after the frame's buttons; a swallowed one is kept back, summed, until a decision gives it
// back in one frame ahead of its own frame or drops it. Tracks the buttons down on the clone
// so that they can be released when the mouse goes.
class FrameFilter {
public:
    using Decide = EventTap::Handler;

    // One frame, up to and including its SYN_REPORT, with the modifier flags held at it.
    // Gives the events for the clone; empty when nothing but the report would be left.
    [[nodiscard]] std::vector<Event> frame(std::span<const Event> events, std::uint64_t flags,
                                           const Decide& decide);
    // A release for every button down on the clone, then a report; empty when none is.
    [[nodiscard]] std::vector<Event> releaseAll();
    // Forgets the swallowed presses, the followed ones and the motion kept back (the handler
    // forgot them too), keeping what the clone holds.
    void forgetSwallowed();
    // The system buttons whose presses from now on are followed; a press already held keeps
    // what it was at its press.
    void follow(const ButtonSet& buttons) { followed_ = buttons; }

    [[nodiscard]] bool holds() const { return down_.any(); }

private:
    std::bitset<KEY_CNT> down_;
    std::bitset<KEY_CNT> swallowed_;
    ButtonSet followed_;
    // The held presses, by system button, that were followed at their press.
    std::bitset<BTN_JOYSTICK - BTN_MOUSE> following_;
    std::int64_t keptX_ = 0;
    std::int64_t keptY_ = 0;
};

}  // namespace vostrel::evdev
