#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/press.hpp"
#include "model/action.hpp"
#include "model/config.hpp"
#include "model/trigger.hpp"

namespace vostrel::testing {

// Rules written as letters: C single click, D double click, L long press, H click and hold.
// Each performs the preset named by its letter and `suffix`, so a performed action tells its
// trigger.
inline std::map<Trigger, Action> letterRules(const std::string& letters,
                                             const std::string& suffix = "") {
    std::map<Trigger, Action> rules;
    for (char letter : letters) {
        const std::string name = std::string(1, letter) + suffix;
        switch (letter) {
            case 'C':
                rules[Trigger::click] = Action::preset(name);
                break;
            case 'D':
                rules[Trigger::double_] = Action::preset(name);
                break;
            case 'L':
                rules[Trigger::long_] = Action::preset(name);
                break;
            case 'H':
                rules[Trigger::hold] = Action::preset(name);
                break;
            default:
                break;
        }
    }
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
