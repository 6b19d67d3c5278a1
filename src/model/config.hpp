#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/action.hpp"
#include "model/profile.hpp"
#include "model/trigger.hpp"

namespace vostrel {

// The whole configuration. `Config{}` holds the defaults; designated initialisers give the
// memberwise form, each omitted field keeping its default.
struct Config {
    static constexpr std::int64_t currentVersion = 4;
    // Limits of the validity rules.
    static constexpr std::size_t maxProfiles = 256;
    static constexpr std::size_t maxProfileNameLength = 256;
    static constexpr std::size_t maxChords = 16;
    // Timing ranges, seconds.
    static constexpr double minDuration = 0.2, maxDuration = 2.0;
    static constexpr double minInterval = 0.15, maxInterval = 0.7;
    // Drag distance range, logical pixels: short enough for a flick, long enough that a
    // click's jitter never reaches it.
    static constexpr std::int64_t minDistance = 10, maxDistance = 150, defaultDistance = 40;
    // The buttons a click action may press: those both back ends can make.
    static constexpr std::int64_t maxClickButton = 15;
    static constexpr std::int64_t maxNotches = 20;

    std::int64_t version = currentVersion;
    bool enabled = true;
    // The first-run walkthrough is done; the engine acts only when enabled and setup.
    bool setup = false;
    bool dock = true;
    // The two thumb-button numbers the settings window draws.
    std::vector<std::int64_t> sides{3, 4};
    // "*" is the global profile; every other key is an application's bundle identifier.
    std::map<std::string, Profile> profiles{
        {std::string(globalProfileKey), Profile{std::string(globalProfileName), {}}}};
    // Long-press threshold, seconds.
    double duration = 0.55;
    // Double-click interval, seconds.
    double interval = 0.28;
    // How far a held button must move to make a drag, logical pixels (since version 4).
    std::int64_t distance = defaultDistance;

    // The mapped interactions of a button for a profile key, the application's rules overriding
    // the global ones trigger by trigger. Never holds native; empty for button < 1.
    [[nodiscard]] std::map<Trigger, Action> rules(std::string_view profile,
                                                  std::int64_t button) const;

    // The rule stored under a rule key in one profile, without falling back to the global one;
    // null when the profile or the rule is missing.
    [[nodiscard]] const Action* rule(std::string_view profile, const std::string& key) const;

    // Every validity rule of a stored or imported configuration.
    [[nodiscard]] bool valid() const;

    bool operator==(const Config&) const = default;
};

}  // namespace vostrel
