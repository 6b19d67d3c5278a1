#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vostrel {

// The interactions a button can carry: four taps, and four drags (holding the button while
// moving past a distance). `double` and `long` are C++ keywords, hence the trailing underscore
// on those two.
enum class Trigger { click, double_, long_, hold, dragUp, dragDown, dragLeft, dragRight };

// Every loop over triggers uses this order.
inline constexpr std::array<Trigger, 8> allTriggers{
    Trigger::click,  Trigger::double_,  Trigger::long_,    Trigger::hold,
    Trigger::dragUp, Trigger::dragDown, Trigger::dragLeft, Trigger::dragRight};

// The four taps: the interactions a button has without moving.
inline constexpr std::array<Trigger, 4> tapTriggers{Trigger::click, Trigger::double_,
                                                    Trigger::long_, Trigger::hold};

// Display text, and the second half of every rule key: stored data, never to be reworded.
[[nodiscard]] constexpr std::string_view rawValue(Trigger trigger) {
    switch (trigger) {
        case Trigger::click:
            return "Single click";
        case Trigger::double_:
            return "Double click";
        case Trigger::long_:
            return "Long press";
        case Trigger::hold:
            return "Click and hold";
        case Trigger::dragUp:
            return "Drag up";
        case Trigger::dragDown:
            return "Drag down";
        case Trigger::dragLeft:
            return "Drag left";
        case Trigger::dragRight:
            return "Drag right";
    }
    return {};
}

// Exactly one of the raw values (case-sensitive, no trimming), or nothing.
[[nodiscard]] std::optional<Trigger> triggerFrom(std::string_view text);

// "4/Single click": the button in decimal, "/", the trigger's raw value.
[[nodiscard]] std::string ruleKey(std::int64_t button, Trigger trigger);

}  // namespace vostrel
