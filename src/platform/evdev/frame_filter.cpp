#include "platform/evdev/frame_filter.hpp"

#include "platform/evdev/buttons.hpp"

namespace vostrel::evdev {
namespace {

MouseEventType pressType(std::int64_t button) {
    switch (button) {
        case 0:
            return MouseEventType::leftMouseDown;
        case 1:
            return MouseEventType::rightMouseDown;
        default:
            return MouseEventType::otherMouseDown;
    }
}

MouseEventType releaseType(std::int64_t button) {
    switch (button) {
        case 0:
            return MouseEventType::leftMouseUp;
        case 1:
            return MouseEventType::rightMouseUp;
        default:
            return MouseEventType::otherMouseUp;
    }
}

}  // namespace

std::vector<Event> FrameFilter::frame(std::span<const Event> events, std::uint64_t flags,
                                      const Decide& decide) {
    std::vector<Event> out;
    out.reserve(events.size());
    bool content = false;
    for (const auto& event : events) {
        const auto button = event.type == EV_KEY ? systemButton(event.code) : std::nullopt;
        if (!button) {
            content = content || event.type != EV_SYN;
            out.push_back(event);
            continue;
        }
        const std::size_t code = event.code;
        if (event.value == 2) {
            // Autorepeat of a button follows its press.
            if (swallowed_[code]) continue;
        } else if (event.value != 0) {
            const bool swallow =
                swallowed(decide, pressType(*button), MouseEvent{*button, flags, event.time});
            swallowed_[code] = swallow;
            if (swallow) continue;
            down_[code] = true;
        } else {
            (void)swallowed(decide, releaseType(*button), MouseEvent{*button, flags, event.time});
            if (swallowed_[code]) {
                swallowed_[code] = false;
                continue;
            }
            down_[code] = false;
        }
        content = true;
        out.push_back(event);
    }
    if (!content) out.clear();
    return out;
}

std::vector<Event> FrameFilter::releaseAll() {
    std::vector<Event> out;
    for (std::size_t code = 0; code < down_.size(); ++code)
        if (down_[code]) out.push_back({EV_KEY, static_cast<std::uint16_t>(code), 0, 0});
    down_.reset();
    if (!out.empty()) out.push_back({EV_SYN, SYN_REPORT, 0, 0});
    return out;
}

}  // namespace vostrel::evdev
