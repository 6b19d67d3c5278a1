#include "engine/gestures.hpp"

#include <utility>

namespace vostrel {

namespace {

// Event times come from nanosecond timestamps divided into seconds; a difference of exactly
// the interval must count as within it, whatever the rounding of the division.
constexpr double tick = 1e-9;

std::optional<Action> find(const std::map<Trigger, Action>& rules, Trigger trigger) {
    auto it = rules.find(trigger);
    if (it == rules.end()) return std::nullopt;
    return it->second;
}

bool has(const std::map<Trigger, Action>& rules, Trigger trigger) {
    return rules.contains(trigger);
}

}  // namespace

std::shared_ptr<Gestures> Gestures::create(Scheduler& scheduler) {
    return std::shared_ptr<Gestures>(new Gestures(scheduler));
}

Gestures::Gestures(Scheduler& scheduler) : scheduler_(scheduler) {}

Gestures::~Gestures() {
    cancel();
}

void Gestures::fire(const std::optional<Action>& action) {
    if (action && perform) perform(*action);
}

void Gestures::down(const Press& press) {
    const std::int64_t b = press.button;

    if (auto old = sessions_.find(b); old != sessions_.end()) {
        if (old->second.timer) old->second.timer->cancel();
        // Its release was lost. A later release belongs to this press, never to the old one.
        sessions_.erase(old);
    }

    Session session{press, false, false, std::nullopt, std::nullopt};

    if (auto entry = pending_.find(b); entry != pending_.end()) {
        Pending first = std::move(entry->second);
        pending_.erase(entry);
        first.timer.cancel();
        if (press.config->interval + tick >= press.time - first.released &&
            first.press.rules == press.rules) {
            session.second = true;
        } else {
            fire(find(first.press.rules, Trigger::click));
        }
    }

    if (press.rules.empty()) return;
    if (press.rules.size() == 1 && has(press.rules, Trigger::click)) {
        fire(find(press.rules, Trigger::click));
        return;
    }
    if (auto action = find(press.rules, Trigger::long_)) {
        std::weak_ptr<Gestures> weak = weak_from_this();
        session.timer = scheduler_.after(seconds(press.config->duration),
                                         [weak, b, action = std::move(*action)] {
                                             if (auto self = weak.lock())
                                                 self->longTimer(b, action);
                                         });
    }
    sessions_.insert_or_assign(b, std::move(session));
}

void Gestures::longTimer(std::int64_t button, const Action& action) {
    auto it = sessions_.find(button);
    if (it == sessions_.end() || it->second.fired) return;
    // Set before performing, as the callback may call cancel and invalidate the iterator.
    it->second.fired = true;
    fire(action);
}

void Gestures::drag(std::int64_t button, Trigger direction) {
    auto it = sessions_.find(button);
    // The long press fired first: the press stays that long press.
    if (it == sessions_.end() || it->second.fired || !has(it->second.press.rules, direction))
        return;
    Session& session = it->second;
    if (session.timer) session.timer->cancel();
    session.drag = direction;
    // A second press that drags is no double click: the first one was a click, performed now
    // that this is known, ahead of the drag.
    if (session.second) {
        session.second = false;
        fire(find(session.press.rules, Trigger::click));
    }
}

void Gestures::up(std::int64_t button, double time) {
    auto it = sessions_.find(button);
    if (it == sessions_.end()) return;
    Session session = std::move(it->second);
    sessions_.erase(it);
    if (session.timer) session.timer->cancel();
    if (session.fired) return;

    const auto& rules = session.press.rules;
    if (session.drag) {
        fire(find(rules, *session.drag));
        return;
    }
    if (reached(session.press.time, time, session.press.config->duration) &&
        (has(rules, Trigger::long_) || has(rules, Trigger::hold))) {
        fire(has(rules, Trigger::long_) ? find(rules, Trigger::long_) : find(rules, Trigger::hold));
        return;
    }
    if (session.second) {
        fire(find(rules, Trigger::double_));
        return;
    }
    if (has(rules, Trigger::double_)) {
        std::weak_ptr<Gestures> weak = weak_from_this();
        Timer timer = scheduler_.after(seconds(session.press.config->interval), [weak, button] {
            if (auto self = weak.lock()) self->intervalTimer(button);
        });
        pending_.insert_or_assign(button, Pending{std::move(session.press), time, timer});
        return;
    }
    fire(find(rules, Trigger::click));
}

void Gestures::intervalTimer(std::int64_t button) {
    auto it = pending_.find(button);
    if (it == pending_.end()) return;
    auto click = find(it->second.press.rules, Trigger::click);
    pending_.erase(it);
    fire(click);
}

void Gestures::cancel() {
    for (auto& [button, session] : sessions_)
        if (session.timer) session.timer->cancel();
    for (auto& [button, entry] : pending_) entry.timer.cancel();
    sessions_.clear();
    pending_.clear();
}

}  // namespace vostrel
