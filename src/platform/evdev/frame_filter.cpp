/*
 * Turns one frame of a grabbed mouse into the events for its clone, asking the handler about
 * button events and, while a followed press is held, about motion. The events are walked in order
 * first, then the motion left is summed and decided once, then any motion given back goes ahead as
 * a frame of its own. Held, swallowed and followed presses and the motion kept back carry over
 * from frame to frame, so frames must come in order. Nothing here locks.
 */
#include "platform/evdev/frame_filter.hpp"

#include <algorithm>
#include <bit>
#include <limits>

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

bool isMotion(const Event& event) {
    return event.type == EV_REL && (event.code == REL_X || event.code == REL_Y);
}

// Sums are 64-bit but an event's value is 32-bit: a larger sum goes out as the nearest limit and
// the excess is lost.
std::int32_t clamped(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::vector<Event> FrameFilter::frame(std::span<const Event> events, std::uint64_t flags,
                                      const Decide& decide) {
    std::vector<Event> out;
    out.reserve(events.size());
    bool content = false;
    // Motion kept back that a decision of this frame gives back.
    std::int64_t givenX = 0, givenY = 0;
    // Kept motion is settled before the current frame's own is added. With 5 kept on X, a move of
    // 3 that is swallowed with giveBack sends 5 on and leaves 3 kept.
    auto decided = [&](MouseEventType type, const MouseEvent& event) {
        TapDecision decision = decide(type, event);
        carryOut(decision);
        switch (decision.kept) {
            case TapDecision::Kept::stays:
                break;
            case TapDecision::Kept::giveBack:
                givenX += keptX_;
                givenY += keptY_;
                [[fallthrough]];
            case TapDecision::Kept::drop:
                keptX_ = keptY_ = 0;
                break;
        }
        return decision.swallow;
    };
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
            // Set before the handler is asked and whatever it answers, so motion under a swallowed
            // press is followed too.
            following_[*button] = followed_[*button];
            const bool swallow = decided(pressType(*button), MouseEvent{*button, flags, event.time});
            swallowed_[code] = swallow;
            if (swallow) continue;
            down_[code] = true;
        } else {
            // Cleared before the motion step, so motion in the same frame as the last followed
            // release is no longer offered to the handler.
            following_[*button] = false;
            (void)decided(releaseType(*button), MouseEvent{*button, flags, event.time});
            // The answer to a release does not decide its fate: it is dropped exactly when its
            // press was, so the clone gets no half click.
            if (swallowed_[code]) {
                swallowed_[code] = false;
                continue;
            }
            down_[code] = false;
        }
        content = true;
        out.push_back(event);
    }
    const std::uint64_t time = events.empty() ? 0 : events.back().time;
    // Summed only here: a frame with no followed press held pays nothing for following.
    if (following_.any()) {
        bool moved = false;
        std::int64_t dx = 0, dy = 0;
        for (const auto& event : out) {
            if (!isMotion(event)) continue;
            (event.code == REL_X ? dx : dy) += event.value;
            moved = true;
        }
        // Motion is reported under the lowest followed button held: with 2 and 4 down the bits are
        // 10100, which gives 2.
        MouseEvent motion{std::countr_zero(following_.to_ulong()), flags, time};
        motion.dx = static_cast<double>(dx);
        motion.dy = static_cast<double>(dy);
        if (moved && decided(MouseEventType::mouseMoved, motion)) {
            keptX_ += dx;
            keptY_ += dy;
            std::erase_if(out, isMotion);
            content = std::any_of(out.begin(), out.end(),
                                  [](const Event& event) { return event.type != EV_SYN; });
        }
    }
    // With no followed press held, nobody is left to decide on motion still kept back: it is
    // the user's, and goes on.
    if ((keptX_ != 0 || keptY_ != 0) && following_.none()) {
        givenX += keptX_;
        givenY += keptY_;
        keptX_ = keptY_ = 0;
    }
    // A swallowed press alone with its report ends up empty here, so the clone is written nothing.
    if (givenX == 0 && givenY == 0) {
        if (!content) out.clear();
        return out;
    }
    // The motion given back is its own frame, ahead of this one.
    std::vector<Event> given;
    // Room for three more events: X, Y and the report that closes the given frame.
    given.reserve(out.size() + 3);
    if (givenX != 0) given.push_back({EV_REL, REL_X, clamped(givenX), time});
    if (givenY != 0) given.push_back({EV_REL, REL_Y, clamped(givenY), time});
    given.push_back({EV_SYN, SYN_REPORT, 0, time});
    if (content) given.insert(given.end(), out.begin(), out.end());
    return given;
}

void FrameFilter::forgetSwallowed() {
    swallowed_.reset();
    following_.reset();
    keptX_ = keptY_ = 0;
}

// Clears what is down as it goes, so a second call gives nothing. Swallowed presses stay marked,
// and their releases are still dropped later.
std::vector<Event> FrameFilter::releaseAll() {
    std::vector<Event> out;
    for (std::size_t code = 0; code < down_.size(); ++code)
        if (down_[code]) out.push_back({EV_KEY, static_cast<std::uint16_t>(code), 0, 0});
    down_.reset();
    if (!out.empty()) out.push_back({EV_SYN, SYN_REPORT, 0, 0});
    return out;
}

}  // namespace vostrel::evdev
