#include "model/config.hpp"

namespace vostrel {

namespace {

const Action* find(const Profile* profile, const std::string& key) {
    if (profile == nullptr) return nullptr;
    auto rule = profile->rules.find(key);
    return rule == profile->rules.end() ? nullptr : &rule->second;
}

const Profile* findProfile(const Config& config, std::string_view key) {
    auto found = config.profiles.find(std::string(key));
    return found == config.profiles.end() ? nullptr : &found->second;
}

}  // namespace

const Action* Config::rule(std::string_view profile, const std::string& key) const {
    return find(findProfile(*this, profile), key);
}

std::map<Trigger, Action> Config::rules(std::string_view profile, std::int64_t button) const {
    std::map<Trigger, Action> result;
    // The primary button is never remapped, whatever the configuration holds.
    if (button < 1) return result;
    // Both profiles are looked up once: every button is resolved on each change of profile.
    const Profile* application = findProfile(*this, profile);
    const Profile* global = findProfile(*this, globalProfileKey);
    for (Trigger trigger : allTriggers) {
        const std::string key = ruleKey(button, trigger);
        // An application's rule, native included, hides the global one for this trigger only.
        const Action* candidate = find(application, key);
        if (candidate == nullptr) candidate = find(global, key);
        if (candidate == nullptr || candidate->is<Action::Native>()) continue;
        result.emplace(trigger, *candidate);
    }
    return result;
}

}  // namespace vostrel
