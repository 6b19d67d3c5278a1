#include "engine/input.hpp"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace vostrel {

namespace {

struct Grabs {
    ButtonSet buttons;  // some profile keeps a press of these
    ButtonSet always;   // every profile does
    ButtonSet follow;   // some profile maps a drag of these
};

constexpr std::uint8_t bit(Trigger trigger) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(trigger));
}

constexpr std::uint8_t dragBits = bit(Trigger::dragUp) | bit(Trigger::dragDown) |
                                  bit(Trigger::dragLeft) | bit(Trigger::dragRight);

// The drags sort last among the triggers, so a map's last rule tells whether it has any.
bool hasDrags(const std::map<Trigger, Action>& rules) {
    return !rules.empty() && rules.rbegin()->first >= Trigger::dragUp;
}

// The larger axis gives the direction; right and down are positive. A tie is no gesture.
std::optional<Trigger> direction(double x, double y) {
    const double across = std::abs(x), along = std::abs(y);
    if (across > along) return x > 0 ? Trigger::dragRight : Trigger::dragLeft;
    if (along > across) return y > 0 ? Trigger::dragDown : Trigger::dragUp;
    return std::nullopt;
}

struct Rule {
    std::size_t button;
    std::uint8_t trigger;  // one bit per trigger
};

// A rule key exactly as ruleKey writes it: "03/Single click" is no key of button 3, as a
// lookup of button 3's rules never finds it.
std::optional<Rule> parseRule(const std::string& rule) {
    std::int64_t button = 0;
    const char* end = rule.data() + rule.size();
    if (rule.empty() || rule.front() == '0') return std::nullopt;
    const auto parsed = std::from_chars(rule.data(), end, button);
    if (parsed.ec != std::errc{} || parsed.ptr == end || *parsed.ptr != '/') return std::nullopt;
    // The primary button is never remapped.
    if (button < 1 || button > Input::maxButton) return std::nullopt;
    // The raw values differ in their first letter, or those that begin with D ("Double click"
    // and the drags) in their sixth: a comparison or two tells.
    const std::string_view text(parsed.ptr + 1, static_cast<std::size_t>(end - parsed.ptr - 1));
    if (text.empty()) return std::nullopt;
    Trigger trigger = Trigger::click;
    switch (text.front()) {
        case 'S':
            trigger = Trigger::click;
            break;
        case 'D': {
            static constexpr std::string_view sixth = "eudlr";
            static constexpr std::array<Trigger, 5> byLetter{Trigger::double_, Trigger::dragUp,
                                                             Trigger::dragDown, Trigger::dragLeft,
                                                             Trigger::dragRight};
            const auto at = text.size() < 6 ? sixth.npos : sixth.find(text[5]);
            if (at == sixth.npos) return std::nullopt;
            trigger = byLetter[at];
            break;
        }
        case 'L':
            trigger = Trigger::long_;
            break;
        case 'C':
            trigger = Trigger::hold;
            break;
        default:
            return std::nullopt;
    }
    if (text != rawValue(trigger)) return std::nullopt;
    return Rule{static_cast<std::size_t>(button), bit(trigger)};
}

using Triggers = std::array<std::uint8_t, Input::maxButton + 1>;  // one bit per trigger

// The walk over every application's rules for the grabs, a few profiles in step. A rule map is a
// tree, so walking one is a chain of loads each waiting for the last; with every profile's
// rules far larger than the cache most of those loads miss. Taking one rule of each of four
// profiles in turn, the next node of each fetched ahead, lets their misses overlap.
class GrabWalk {
public:
    GrabWalk(const Config& config, const Triggers& global, Grabs& grabs)
        : next_(config.profiles.begin()),
          end_(config.profiles.end()),
          global_(global),
          grabs_(grabs) {}

    // Buttons some application's rules leave without any interaction.
    ButtonSet run() {
        std::array<Lane*, lanes> active{};
        std::size_t count = 0;
        for (auto& lane : lanes_)
            if (load(lane)) active[count++] = &lane;
        while (count > 0) {
            for (std::size_t i = 0; i < count;) {
                Lane& lane = *active[i];
                step(lane);
                if (lane.rule == lane.end) {
                    finish(lane);
                    if (!load(lane)) {
                        active[i] = active[--count];
                        continue;
                    }
                }
                ++i;
            }
        }
        return emptied_;
    }

private:
    static constexpr std::size_t lanes = 4;

    struct Lane {
        std::map<std::string, Action>::const_iterator rule, end;
        Triggers ruled{}, mapped{};
        std::vector<std::size_t> touched;
    };

    // The next application's profile with rules; false when none is left.
    bool load(Lane& lane) {
        while (next_ != end_) {
            const auto& [key, profile] = *next_++;
            if (profile.rules.empty() || key == globalProfileKey) continue;
            lane.rule = profile.rules.begin();
            lane.end = profile.rules.end();
            return true;
        }
        return false;
    }

    void step(Lane& lane) {
        const auto& [text, action] = *lane.rule;
        if (++lane.rule != lane.end) {
            // The node's links and key, and the action's case at its end.
            __builtin_prefetch(&*lane.rule);
            __builtin_prefetch(reinterpret_cast<const char*>(&lane.rule->second + 1) - 1);
        }
        const auto rule = parseRule(text);
        if (!rule) return;
        const bool native = action.is<Action::Native>();
        if (!native) grabs_.buttons.set(rule->button);
        if (!native && (rule->trigger & dragBits) != 0) grabs_.follow.set(rule->button);
        if (lane.ruled[rule->button] == 0) lane.touched.push_back(rule->button);
        lane.ruled[rule->button] |= rule->trigger;
        if (!native) lane.mapped[rule->button] |= rule->trigger;
    }

    // An application's rules leave a button empty when they map none of its triggers and hide
    // every trigger the global profile maps.
    void finish(Lane& lane) {
        for (const std::size_t button : lane.touched) {
            if (lane.mapped[button] == 0 && (global_[button] & ~lane.ruled[button]) == 0)
                emptied_.set(button);
            lane.ruled[button] = lane.mapped[button] = 0;
        }
        lane.touched.clear();
    }

    std::map<std::string, Profile>::const_iterator next_, end_;
    const Triggers& global_;
    Grabs& grabs_;
    std::array<Lane, lanes> lanes_;
    ButtonSet emptied_;
};

// Grabbing every button some profile maps means an application switch never changes the
// grabs. A button is kept in every profile when the global profile maps it and no
// application's rules turn all of it back to native: worked out in one pass over the rules,
// as an application's rule for a trigger hides the global one for that trigger only.
Grabs grabs(const Config& config, bool detecting) {
    Grabs result;
    // Detection reports the drags of every button but the primary, whose drags are selections.
    if (detecting) {
        result.follow.set();
        result.follow.reset(0);
        return result;
    }
    if (!config.enabled || !config.setup) return result;
    Triggers global{};  // mapped globally
    if (auto it = config.profiles.find(std::string(globalProfileKey));
        it != config.profiles.end()) {
        for (const auto& [key, action] : it->second.rules) {
            const auto rule = parseRule(key);
            if (!rule) continue;
            if (action.is<Action::Native>()) continue;
            global[rule->button] |= rule->trigger;
            if ((rule->trigger & dragBits) != 0) result.follow.set(rule->button);
        }
    }
    const ButtonSet emptied = GrabWalk(config, global, result).run();
    for (std::size_t button = 1; button < global.size(); ++button) {
        if (global[button] == 0) continue;
        result.buttons.set(button);
        if (!emptied.test(button)) result.always.set(button);
    }
    return result;
}

// Every button's rules for a profile, as Config::rules gives them one button at a time, from
// one pass over the global profile's rules and one over the application's: an application
// switch no longer looks each of the 256 buttons' four triggers up in both.
void resolve(const Config& config, const std::string& profile,
             std::span<std::map<Trigger, Action>, Input::maxButton + 1> table) {
    const auto global = config.profiles.find(std::string(globalProfileKey));
    const auto application = config.profiles.find(profile);
    auto pass = [&table](const Profile& source, bool overrides) {
        for (const auto& [key, action] : source.rules) {
            const auto rule = parseRule(key);
            if (!rule) continue;
            const auto trigger = static_cast<Trigger>(std::countr_zero(rule->trigger));
            auto& rules = table[rule->button];
            // An application's rule, native included, hides the global one for this trigger.
            if (action.is<Action::Native>()) {
                if (overrides) rules.erase(trigger);
            } else {
                rules.insert_or_assign(trigger, action);
            }
        }
    };
    if (global != config.profiles.end()) pass(global->second, false);
    if (application != config.profiles.end() && application != global)
        pass(application->second, true);
}

// A decision with what becomes of the kept motion, made in place: one named result, so the tap
// thread pays for no move of its work.
template <typename... Made>
TapDecision keeping(TapDecision::Kept kept, Made&&... made) {
    TapDecision decision(std::forward<Made>(made)...);
    decision.kept = kept;
    return decision;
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

Input::Input(Scheduler& scheduler, EventTap& tap) : scheduler_(scheduler), tap_(tap) {}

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
    mover_ = Mover{};
}

void Input::report(bool on) {
    {
        std::lock_guard guard(lock_);
        reporting_ = on;
    }
    // Unreported, a press of a button no grab catches is not worth waking for.
    tap_.reportAll(on);
}

void Input::update(Config config, std::string profile, bool detecting) {
    update(std::make_shared<const Config>(std::move(config)), std::move(profile), detecting);
}

void Input::update(std::shared_ptr<const Config> config, std::string profile, bool detecting) {
    // The grabs depend on the configuration alone: an application switch leaves them be.
    if (config != grabbedFor_ || detecting != grabbedDetecting_) {
        // Grabbed before the rules change, so a press the new rules keep can be kept.
        const auto wanted = grabs(*config, detecting);
        tap_.grab(wanted.buttons, wanted.always);
        tap_.follow(wanted.follow);
        grabbedFor_ = config;
        grabbedDetecting_ = detecting;
    }
    auto table = std::make_shared<Table>();
    resolve(*config, profile, *table);
    std::shared_ptr<const Table> resolved = std::move(table);
    std::shared_ptr<const Config> paused;
    {
        std::lock_guard guard(lock_);
        std::swap(config_, config);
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
        case MouseEventType::mouseMoved:
            return Kind::motion;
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
        // Made at the first emergency press after an update, not at every update: a copy of
        // a large configuration takes milliseconds.
        if (!paused_) paused_ = pausedCopy(config_);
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

Input::Trail Input::trail(Handed last) {
    switch (last) {
        case Handed::nothing:
            return {.told = false, .followed = false, .closed = true};
        case Handed::reported:
            return {.told = true, .followed = false, .closed = true};
        case Handed::settled:
            return {.told = true, .followed = true, .closed = true};
        case Handed::open:
            return {.told = true, .followed = true, .closed = false};
    }
    return {.told = true, .followed = true, .closed = false};
}

TapDecision Input::handOver(bool swallow, std::shared_ptr<const Press> press, MouseEventType type,
                            double time, TapDecision::Kept kept) {
    ++*waiting_;
    // The tap thread handles one event at a time and carries its decision out before the next,
    // and the main queue is first in, first out: callbacks arrive in event order.
    return keeping(
        kept, swallow, TapDecision::Runs::posted,
        [weak = weak_from_this(), waiting = waiting_, press = std::move(press), type, time] {
            auto self = weak.lock();
            if (self && self->receive) self->receive(*press, type, time);
            --*waiting;
        },
        &scheduler_);
}

void Input::follow(const Press& press) {
    std::uint8_t drags = 0;
    for (auto rule = press.rules.lower_bound(Trigger::dragUp); rule != press.rules.end(); ++rule)
        drags |= bit(rule->first);
    if (drags == 0) return;
    const Config& config = *press.config;
    const bool timed = press.rules.contains(Trigger::long_) || press.rules.contains(Trigger::hold);
    const auto reach = static_cast<double>(config.distance);
    mover_ = Mover{.button = static_cast<std::size_t>(press.button),
                   .state = Mover::State::tracking,
                   .reach = reach * reach,
                   .pressed = press.time,
                   .longAfter = timed ? std::optional(config.duration) : std::nullopt,
                   .drags = drags};
}

void Input::watch(const Press& press) {
    const auto reach = static_cast<double>(press.config->distance);
    mover_ = Mover{.button = static_cast<std::size_t>(press.button),
                   .state = Mover::State::watching,
                   .reach = reach * reach,
                   .longAfter = std::nullopt,
                   .drags = 0};
}

TapDecision::Kept Input::letGo() {
    if (mover_.button > static_cast<std::size_t>(maxButton)) return TapDecision::Kept::stays;
    const Mover::State state = mover_.state;
    mover_ = Mover{};
    switch (state) {
        case Mover::State::tracking:
            return TapDecision::Kept::giveBack;
        case Mover::State::dragging:
            return TapDecision::Kept::drop;
        case Mover::State::passing:
        case Mover::State::watching:
            return TapDecision::Kept::stays;
    }
    return TapDecision::Kept::stays;
}

TapDecision Input::moved(const MouseEvent& event) {
    // No press with drag rules is held: the frame passes, as it would without a tap.
    if (mover_.button > static_cast<std::size_t>(maxButton)) return false;
    switch (mover_.state) {
        case Mover::State::dragging:
            return true;
        case Mover::State::passing:
            return false;
        case Mover::State::tracking:
            break;
        case Mover::State::watching:
            return watched(event);
    }
    mover_.x += event.dx;
    mover_.y += event.dy;
    if (mover_.x * mover_.x + mover_.y * mover_.y < mover_.reach) return true;

    // The crossing decides, once.
    const auto towards = direction(mover_.x, mover_.y);
    const double now = static_cast<double>(event.timestamp) / 1e9;
    const bool late = mover_.longAfter && reached(mover_.pressed, now, *mover_.longAfter);
    if (!towards || (mover_.drags & bit(*towards)) == 0 || late) {
        // No gesture: the press stays what it was, and its motion is the pointer's again.
        mover_.state = Mover::State::passing;
        TapDecision decision(false);
        decision.kept = TapDecision::Kept::giveBack;
        return decision;
    }
    mover_.state = Mover::State::dragging;
    return tellDrag(true, &Input::dragged, *towards);
}

TapDecision Input::tellDrag(bool swallow, Dragged Input::*told, Trigger drag) {
    ++*waiting_;
    return {swallow, TapDecision::Runs::posted,
            [weak = weak_from_this(), waiting = waiting_, told,
             button = static_cast<std::int64_t>(mover_.button), drag] {
                auto self = weak.lock();
                if (self && self.get()->*told) (self.get()->*told)(button, drag);
                --*waiting;
            },
            &scheduler_};
}

TapDecision Input::watched(const MouseEvent& event) {
    mover_.x += event.dx;
    mover_.y += event.dy;
    if (mover_.x * mover_.x + mover_.y * mover_.y < mover_.reach) return false;
    mover_.state = Mover::State::passing;
    const auto towards = direction(mover_.x, mover_.y);
    if (!towards) return false;
    return tellDrag(false, &Input::detected, *towards);
}

TapDecision Input::handle(MouseEventType type, const MouseEvent& event) {
    // Motion reaches the handler only while a followed button is held, and never takes the
    // lock: it touches the moving press's own state alone.
    if (type == MouseEventType::mouseMoved) return moved(event);

    // A press whose release never came, freed after the lock is released.
    std::shared_ptr<const Press> replaced;
    std::unique_lock guard(lock_);

    if (notice(type)) {
        held_.fill(nullptr);
        if (tap_.running()) tap_.enable();
        const auto kept = letGo();
        guard.unlock();
        TapDecision decision{false, TapDecision::Runs::posted,
                             [weak = weak_from_this()] {
                                 auto self = weak.lock();
                                 if (self && self->reset) self->reset();
                             },
                             &scheduler_};
        decision.kept = kept;
        return decision;
    }

    // Unsigned, so negative numbers fail too.
    if (static_cast<std::uint64_t>(event.button) > static_cast<std::uint64_t>(maxButton))
        return false;

    const Kind kind = classify(type);
    const auto index = static_cast<std::size_t>(event.button);
    // What becomes of the motion kept back for the press that moved, when this event ends it.
    auto kept = TapDecision::Kept::stays;
    if (kind == Kind::press) {
        replaced = record(type, event);
        // A press of the moving button replaces that press; one with drag rules takes the
        // motion over; an emergency pauses remapping, drags included.
        const Press& press = *held_[index];
        const bool drags = hasDrags(press.rules);
        // During detection a press has no rules: its drag is only reported.
        const bool watched = detecting_ && index != 0 && !press.emergency;
        if (drags || watched || index == mover_.button || press.emergency) kept = letGo();
        if (drags)
            follow(press);
        else if (watched)
            watch(press);
    } else if (kind == Kind::release && index == mover_.button) {
        kept = letGo();
    }
    auto& slot = held_[index];
    // A release or drag whose press was never seen passes, and nobody is told.
    if (!slot) return false;
    const bool swallow = !slot->rules.empty();
    const double now = static_cast<double>(event.timestamp) / 1e9;
    Handed& handed = handed_[index];
    switch (kind) {
        case Kind::drag:
        case Kind::motion:
            return swallow;
        case Kind::release: {
            auto press = std::exchange(slot, nullptr);
            guard.unlock();
            if (!trail(handed).told) return keeping(kept, swallow);
            return handOver(swallow, std::move(press), type, now, kept);
        }
        case Kind::press:
            break;
    }
    const bool lone =
        swallow && slot->rules.size() == 1 && slot->rules.begin()->first == Trigger::click;
    // A lone single click is decided at its press. Performed here, it spares the main thread's
    // wake-up on the way to its keys; only when nothing the main thread still has to do could
    // come before it. The sender says whether the action allows it.
    if (lone && perform && trail(handed).closed && *waiting_ == 0) {
        // Nothing of it stays on the main thread, which hears of it only for the report.
        handed = reporting_ ? Handed::reported : Handed::nothing;
        // The held press stays until its release or a stop, which comes after the tap thread
        // ended; the tap never outlives the input, whose destructor stops it.
        return keeping(kept, true, TapDecision::Runs::here,
                       [this, press = slot.get()] { performHere(*press); });
    }
    // Nobody needs a press that is neither reported, remapped, an emergency, nor the end of a
    // click of the same button that may still be waiting: the main thread is not woken for it.
    if (!(reporting_ || swallow || slot->emergency || trail(handed).followed)) {
        handed = Handed::nothing;
        return keeping(kept, swallow);
    }
    handed = !swallow ? Handed::reported : lone ? Handed::settled : Handed::open;
    std::shared_ptr<const Press> press = slot;
    guard.unlock();
    return handOver(swallow, std::move(press), type, now, kept);
}

void Input::performHere(const Press& press) {
    const bool performed = perform(press.rules.begin()->second);
    const auto index = static_cast<std::size_t>(press.button);
    Handed& handed = handed_[index];
    if (performed && !trail(handed).told) return;
    // Only a remapped button's press runs here, and button 0 is never remapped.
    const auto type =
        press.button == 1 ? MouseEventType::rightMouseDown : MouseEventType::otherMouseDown;
    const double time = press.time;
    if (performed) {
        auto reported = std::make_shared<Press>(press);
        reported->performed = true;
        // Replaces, and frees, the press this was given.
        held_[index] = std::move(reported);
    } else {
        handed = Handed::settled;
    }
    // Still on the tap thread, before the next event: posted in its order.
    auto decision = handOver(true, held_[index], type, time);
    carryOut(decision);
}

}  // namespace vostrel
