#pragma once

#include <map>
#include <string>
#include <string_view>

#include "model/action.hpp"

namespace vostrel {

// One rule set: the global profile or one application's.
struct Profile {
    std::string name;
    // Rule key ("4/Single click", see ruleKey) to action; only the rules this profile sets.
    std::map<std::string, Action> rules;

    bool operator==(const Profile&) const = default;
};

// Key and name of the global profile.
inline constexpr std::string_view globalProfileKey = "*";
inline constexpr std::string_view globalProfileName = "All Applications";

}  // namespace vostrel
