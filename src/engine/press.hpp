#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "model/action.hpp"
#include "model/config.hpp"
#include "model/trigger.hpp"

namespace vostrel {

// The default configuration, made once.
[[nodiscard]] inline const std::shared_ptr<const Config>& defaultConfig() {
    static const auto made = std::make_shared<const Config>();
    return made;
}

// Whether `to` comes `duration` seconds or more after `from`. Event times are nanosecond
// timestamps divided into seconds: a difference of exactly the threshold must count as reaching
// it, whatever the rounding of the division.
[[nodiscard]] inline bool reached(double from, double to, double duration) {
    return to - from + 1e-9 >= duration;
}

// One press of one mouse button, from the tap to the gesture recogniser.
struct Press {
    // 0 primary, 1 secondary, 2 middle, 3 and up the extra buttons; always 0…255 here.
    std::int64_t button = 0;
    // The interactions mapped for the button in the profile in force at the press; empty means
    // the button is not remapped and its events pass.
    std::map<Trigger, Action> rules;
    // The configuration in force at the press. Shared and never changed, so taking it costs no
    // copy inside the tap's time budget; it is a value all the same. The default is one shared
    // instance: a fresh one per press would be built and thrown away on the tap thread.
    std::shared_ptr<const Config> config = defaultConfig();
    // The press event's time, seconds.
    double time = 0;
    // All four modifier keys were held at the press.
    bool emergency = false;
    // Its single click was performed on the tap thread: it is told only to be reported.
    bool performed = false;

    bool operator==(const Press& other) const {
        return button == other.button && rules == other.rules && *config == *other.config &&
               time == other.time && emergency == other.emergency && performed == other.performed;
    }
};

}  // namespace vostrel
