/*
 * Matches answers to core presses by button and server time, and follows the buttons held in a
 * grab to say what the pointer is told. An answer enters through decide() or decideEarly() and is
 * taken once; press() and release() then move the grab's state on.
 */
#include "platform/x11/decision_queue.hpp"

#include <algorithm>
#include <utility>

namespace vostrel::x11 {

void DecisionQueue::decide(const Decision& decision) {
    decisions_.push_back(decision);
    if (decisions_.size() > bound) decisions_.pop_front();
}

std::optional<bool> DecisionQueue::take(std::uint32_t button, std::uint32_t time, bool startsGrab) {
    auto match = [&](const Decision& d) {
        return d.button == button && d.time == time && (d.caught || !startsGrab);
    };
    auto first = std::find_if(decisions_.begin(), decisions_.end(), match);
    if (first == decisions_.end()) return std::nullopt;
    auto caught = std::find_if(first, decisions_.end(),
                               [&](const Decision& d) { return match(d) && d.caught; });
    // With an uncaught and a caught answer for button 8 at time 500, the caught one wins and both
    // are erased.
    if (caught != decisions_.end()) first = caught;
    const bool keep = first->keep;
    decisions_.erase(decisions_.begin(), first + 1);
    return keep;
}

bool DecisionQueue::answered(std::uint32_t button, std::uint32_t time) const {
    return std::any_of(decisions_.begin(), decisions_.end(), [&](const Decision& d) {
        // The rule of take(), where a press outside a grab is one that starts it.
        return d.button == button && d.time == time && (d.caught || inGrab());
    });
}

void DecisionQueue::decideEarly(const Decision& decision) {
    early_.push_back(decision);
    if (early_.size() > bound) early_.pop_front();
}

std::optional<bool> DecisionQueue::takeEarly(std::uint32_t button, std::uint32_t time) {
    auto it = std::find_if(early_.begin(), early_.end(),
                           [&](const Decision& d) { return d.button == button && d.time == time; });
    if (it == early_.end()) return std::nullopt;
    const bool keep = it->keep;
    early_.erase(it);
    return keep;
}

DecisionQueue::Answer DecisionQueue::press(std::uint32_t button, bool keep, bool asyncGrab) {
    unanswered_.reset();
    const bool inside = held_.any();
    // The first press fixes the mode for the whole grab.
    if (!inside) grabAsync_ = asyncGrab;
    held_.set(button);
    // With 8 kept and still down, a passed 9 is noted for a later click and answered with keep.
    if ((inside || grabAsync_) && !keep) {
        replays_.push_back(button);
        keep = true;
    }
    if (grabAsync_) return Answer::none;
    // Replaying releases the grab, so no button counts as held.
    if (!keep) held_.reset();
    return keep ? Answer::keep : Answer::replay;
}

DecisionQueue::Answer DecisionQueue::release(std::uint32_t button, bool othersDown,
                                             std::uint32_t time, Clock::time_point now) {
    unanswered_.reset();
    // bitset::reset throws on a position out of range.
    if (button < held_.size()) held_.reset(button);
    if (held_.any() || othersDown) return grabAsync_ ? Answer::none : Answer::keep;
    // This grab froze nothing, so no release waits for an answer.
    if (grabAsync_) {
        grabAsync_ = false;
        return Answer::over;
    }
    unanswered_ = time;
    unansweredSince_ = now;
    return Answer::over;
}

std::optional<std::uint32_t> DecisionQueue::overdue(Clock::time_point now) {
    if (!unanswered_ || now < unansweredSince_ + unansweredBound) return std::nullopt;
    // Emptied on return, so one release is overdue only once.
    return std::exchange(unanswered_, std::nullopt);
}

std::optional<DecisionQueue::Clock::duration> DecisionQueue::untilOverdue(
    Clock::time_point now) const {
    if (!unanswered_) return std::nullopt;
    return std::max(Clock::duration::zero(), unansweredSince_ + unansweredBound - now);
}

std::vector<std::uint32_t> DecisionQueue::takeReplays() {
    // During the grab the presses stay queued, as the clicks would land in it.
    if (inGrab()) return {};
    return std::exchange(replays_, {});
}

}  // namespace vostrel::x11
