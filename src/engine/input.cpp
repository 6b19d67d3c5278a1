#include "engine/input.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

namespace vostrel {

namespace {

struct Grabs {
    ButtonSet buttons;  // some profile keeps a press of these
    ButtonSet always;   // every profile does
};

std::optional<std::int64_t> ruleButton(const std::string& rule) {
    std::int64_t button = 0;
    const char* end = rule.data() + rule.size();
    const auto parsed = std::from_chars(rule.data(), end, button);
    if (parsed.ec != std::errc{} || parsed.ptr == end || *parsed.ptr != '/') return std::nullopt;
    // The primary button is never remapped.
    if (button < 1 || button > Input::maxButton) return std::nullopt;
    return button;
}

// Grabbing every button some profile maps means an application switch never changes the
// grabs. A button the global profile maps and no application turns back to native is kept in
// every profile.
Grabs grabs(const Config& config, bool detecting) {
    Grabs result;
    if (!config.enabled || !config.setup || detecting) return result;
    // Per button, the application profiles that have a rule for it.
    std::array<std::vector<const std::string*>, Input::maxButton + 1> mentioned;
    for (const auto& [key, profile] : config.profiles) {
        for (const auto& [rule, action] : profile.rules) {
            const auto button = ruleButton(rule);
            if (!button) continue;
            const auto index = static_cast<std::size_t>(*button);
            if (!action.is<Action::Native>()) result.buttons.set(index);
            if (key != globalProfileKey &&
                (mentioned[index].empty() || *mentioned[index].back() != key))
                mentioned[index].push_back(&key);
        }
    }
    for (std::size_t button = 1; button < mentioned.size(); ++button) {
        if (!result.buttons.test(button)) continue;
        const auto b = static_cast<std::int64_t>(button);
        if (config.rules(globalProfileKey, b).empty()) continue;
        bool everywhere = true;
        for (const std::string* key : mentioned[button])
            if (config.rules(*key, b).empty()) everywhere = false;
        if (everywhere) result.always.set(button);
    }
    return result;
}

std::shared_ptr<const Config> pausedCopy(const std::shared_ptr<const Config>& config) {
    if (!config->enabled) return config;
    auto copy = std::make_shared<Config>(*config);
    copy->enabled = false;
    return copy;
}

}  // namespace

std::shared_ptr<Input> Input::create(Scheduler& scheduler, EventTap& tap) {
    return std::shared_ptr<Input>(new Input(scheduler, tap));
}

Input::Input(Scheduler& scheduler, EventTap& tap)
    : scheduler_(scheduler), tap_(tap), paused_(pausedCopy(config_)) {}

Input::~Input() {
    tap_.stop();
}

bool Input::start() {
    {
        std::lock_guard guard(lock_);
        if (tap_.running()) {
            tap_.enable();
            return true;
        }
    }
    // The tap never outlives this object: the destructor stops it before anything is freed.
    return tap_.start(
        [this](MouseEventType type, const MouseEvent& event) { return handle(type, event); });
}

void Input::stop() {
    // Outside the lock: stopping may wait for the tap thread, which may be waiting for the lock.
    tap_.stop();
    std::lock_guard guard(lock_);
    held_.fill(nullptr);
}

void Input::update(Config config, std::string profile, bool detecting) {
    // Grabbed before the rules change, so a press the new rules keep can be kept; one the old
    // grabs caught and the new rules pass is replayed.
    const auto wanted = grabs(config, detecting);
    tap_.grab(wanted.buttons, wanted.always);
    auto shared = std::make_shared<const Config>(std::move(config));
    auto paused = pausedCopy(shared);
    auto table = std::make_shared<Table>();
    for (std::int64_t button = 0; button <= maxButton; ++button)
        (*table)[static_cast<std::size_t>(button)] = shared->rules(profile, button);
    std::shared_ptr<const Table> resolved = std::move(table);
    {
        std::lock_guard guard(lock_);
        std::swap(config_, shared);
        std::swap(paused_, paused);
        std::swap(table_, resolved);
        detecting_ = detecting;
    }
    // The replaced values are freed here, outside the lock.
}

bool Input::notice(MouseEventType type) {
    return type == MouseEventType::tapDisabledByTimeout ||
           type == MouseEventType::tapDisabledByUserInput;
}

Input::Kind Input::classify(MouseEventType type) {
    switch (type) {
        case MouseEventType::leftMouseDown:
        case MouseEventType::rightMouseDown:
        case MouseEventType::otherMouseDown:
            return Kind::press;
        case MouseEventType::rightMouseDragged:
        case MouseEventType::otherMouseDragged:
            return Kind::drag;
        case MouseEventType::leftMouseUp:
        case MouseEventType::rightMouseUp:
        case MouseEventType::otherMouseUp:
        case MouseEventType::tapDisabledByTimeout:
        case MouseEventType::tapDisabledByUserInput:
            return Kind::release;
    }
    // Any other number that reaches the tap counts as a release.
    return Kind::release;
}

std::shared_ptr<const Press> Input::record(MouseEventType type, const MouseEvent& event) {
    Press press;
    press.button = event.button;
    press.emergency = (event.flags & emergencyMask) == emergencyMask;
    if (press.emergency) {
        // Every later press resolves nothing until the next update brings a configuration.
        config_ = paused_;
    } else if (config_->enabled && config_->setup && type != MouseEventType::leftMouseDown &&
               !detecting_ && event.keepable) {
        // A press the tap cannot keep reaches the applications: it must not also be remapped.
        press.rules = (*table_)[static_cast<std::size_t>(event.button)];
    }
    press.config = config_;
    press.time = static_cast<double>(event.timestamp) / 1e9;
    return std::exchange(held_[static_cast<std::size_t>(event.button)],
                         std::make_shared<const Press>(std::move(press)));
}

bool Input::handle(MouseEventType type, const MouseEvent& event) {
    std::weak_ptr<Input> weak = weak_from_this();
    // A press whose release never came, freed after the lock is released.
    std::shared_ptr<const Press> replaced;
    std::unique_lock guard(lock_);

    if (notice(type)) {
        held_.fill(nullptr);
        if (tap_.running()) tap_.enable();
        guard.unlock();
        scheduler_.post([weak] {
            auto self = weak.lock();
            if (self && self->reset) self->reset();
        });
        return false;
    }

    // Unsigned, so negative numbers fail too.
    if (static_cast<std::uint64_t>(event.button) > static_cast<std::uint64_t>(maxButton))
        return false;

    const Kind kind = classify(type);
    if (kind == Kind::press) replaced = record(type, event);

    auto& slot = held_[static_cast<std::size_t>(event.button)];
    // A release or drag whose press was never seen passes, and nobody is told.
    if (!slot) return false;
    const bool swallow = !slot->rules.empty();
    if (kind == Kind::drag) return swallow;

    std::shared_ptr<const Press> press =
        kind == Kind::release ? std::exchange(slot, nullptr) : slot;
    guard.unlock();

    // The tap thread handles one event at a time and the main queue is first in, first out, so
    // callbacks arrive in event order even though they are posted after the lock is released.
    const double now = static_cast<double>(event.timestamp) / 1e9;
    scheduler_.post([weak, press = std::move(press), type, now] {
        auto self = weak.lock();
        if (self && self->receive) self->receive(*press, type, now);
    });
    return swallow;
}

}  // namespace vostrel
