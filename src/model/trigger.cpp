/*
 * Builds rule keys and turns stored text back into triggers; both rely on rawValue, so they agree
 * on the spelling.
 */
#include "model/trigger.hpp"

namespace vostrel {

std::optional<Trigger> triggerFrom(std::string_view text) {
    for (Trigger trigger : allTriggers) {
        if (rawValue(trigger) == text) return trigger;
    }
    return std::nullopt;
}

std::string ruleKey(std::int64_t button, Trigger trigger) {
    std::string key = std::to_string(button);
    key += '/';
    key += rawValue(trigger);
    return key;
}

}  // namespace vostrel
