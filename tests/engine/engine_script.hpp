#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "engine/press.hpp"
#include "model/action.hpp"
#include "model/config.hpp"
#include "model/trigger.hpp"

namespace vostrel::testing {

// Rules written as letters: C single click, D double click, L long press, H click and hold, and
// the drags ^ up, v down, < left, > right. Each performs the preset named by its letter and
// `suffix`, so a performed action tells its trigger.
inline std::map<Trigger, Action> letterRules(const std::string& letters,
                                             const std::string& suffix = "") {
    static constexpr std::pair<char, Trigger> named[] = {
        {'C', Trigger::click},    {'D', Trigger::double_},  {'L', Trigger::long_},
        {'H', Trigger::hold},     {'^', Trigger::dragUp},   {'v', Trigger::dragDown},
        {'<', Trigger::dragLeft}, {'>', Trigger::dragRight}};
    std::map<Trigger, Action> rules;
    for (char letter : letters)
        for (const auto& [name, trigger] : named)
            if (name == letter) rules[trigger] = Action::preset(std::string(1, letter) + suffix);
    return rules;
}

// Event time in seconds the way the tap computes it: nanoseconds divided by 10^9.
inline double eventSeconds(std::int64_t ms) {
    return static_cast<double>(static_cast<std::uint64_t>(ms) * 1'000'000u) / 1e9;
}

inline std::chrono::milliseconds msSinceStart(std::chrono::steady_clock::time_point now) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
}

}  // namespace vostrel::testing
