#include "model/config.hpp"

namespace vostrel {

const Action* Config::rule(std::string_view profile, const std::string& key) const {
    auto found = profiles.find(std::string(profile));
    if (found == profiles.end()) return nullptr;
    auto rule = found->second.rules.find(key);
    return rule == found->second.rules.end() ? nullptr : &rule->second;
}

std::map<Trigger, Action> Config::rules(std::string_view profile, std::int64_t button) const {
    std::map<Trigger, Action> result;
    // The primary button is never remapped, whatever the configuration holds.
    if (button < 1) return result;
    for (Trigger trigger : allTriggers) {
        const std::string key = ruleKey(button, trigger);
        // An application's rule, native included, hides the global one for this trigger only.
        const Action* candidate = rule(profile, key);
        if (candidate == nullptr) candidate = rule(globalProfileKey, key);
        if (candidate == nullptr || candidate->is<Action::Native>()) continue;
        result.emplace(trigger, *candidate);
    }
    return result;
}

}  // namespace vostrel
