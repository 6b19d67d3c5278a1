#pragma once

#include <cstdint>
#include <optional>

namespace vostrel::x11 {

// X event times (milliseconds, wrapping at 32 bits) on the steady clock, in nanoseconds.
// X servers stamp events with the monotonic clock in whole milliseconds, so the server's
// millisecond is kept as it is: two times then differ by exactly what the server measured,
// whatever the moment each was read. A server on another clock gets one offset, learnt at its
// first event, which keeps the differences exact too.
class EventClock {
public:
    // `now` is the steady clock in nanoseconds at the moment the event is read.
    [[nodiscard]] std::uint64_t steady(std::uint32_t time, std::uint64_t now) {
        const std::uint64_t nowMs = now / 1'000'000;
        const std::uint32_t age = static_cast<std::uint32_t>(nowMs) - time;
        if (age < 10'000 && age <= nowMs) return (nowMs - age) * 1'000'000;
        if (!offset_) offset_ = static_cast<std::int64_t>(now) - std::int64_t{time} * 1'000'000;
        const std::int64_t steady = std::int64_t{time} * 1'000'000 + *offset_;
        return steady > 0 ? static_cast<std::uint64_t>(steady) : now;
    }

private:
    std::optional<std::int64_t> offset_;
};

}  // namespace vostrel::x11
