#include "app/ui/editors/walkthrough.hpp"

#include <string>

namespace vostrel {

Config withGlobalClick(Config config, std::int64_t button, std::string_view preset) {
    const auto global = config.profiles.find(std::string(globalProfileKey));
    if (global == config.profiles.end()) return config;
    global->second.rules.insert_or_assign(ruleKey(button, Trigger::click),
                                          Action::preset(std::string(preset)));
    return config;
}

Config withSides(Config config, const std::vector<std::int64_t>& found) {
    config.sides = found;
    return config;
}

}  // namespace vostrel
