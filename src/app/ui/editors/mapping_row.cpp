/*
 * Resolves what a mapping row shows and applies the row's choice to a configuration. Both
 * functions build the same rule key from button and trigger, so a saved rule is the one looked up
 * next time.
 */
#include "app/ui/editors/mapping_row.hpp"

#include "model/screen_names.hpp"

namespace vostrel {

MappingState mappingState(const Config& config, std::string_view editing, std::int64_t button,
                          Trigger trigger) {
    const std::string key = ruleKey(button, trigger);
    MappingState state;
    const Action* own = config.rule(editing, key);
    state.own = own ? std::optional<Action>(*own) : std::nullopt;
    // The edited profile's rule wins. When the global profile itself is edited, this second lookup
    // repeats the first and finds nothing new.
    const Action* shown = own ? own : config.rule(globalProfileKey, key);
    state.shown = shown ? std::optional<Action>(*shown) : std::nullopt;
    // Also true when the global profile has no rule either; the tooltip is then "Global ·
    // Unassigned".
    state.inherit = editing != globalProfileKey && !state.own;
    if (state.shown) {
        state.title = screenMappingTitle(*state.shown);
        state.summary = state.title;
    } else {
        // Only an untouched button keeps its own click; once any trigger is mapped the button
        // is taken over and an unmapped click does nothing.
        const bool untouched = config.rules(editing, button).empty();
        state.title = trigger == Trigger::click && untouched ? "Original" : "None";
        state.summary = "Unassigned";
    }
    state.tooltip = state.inherit ? "Global · " + state.summary : state.summary;
    state.accessibleLabel = std::string(rawValue(trigger)) + ", " + state.summary;
    return state;
}

Config savedMapping(Config config, std::string_view editing, std::int64_t button, Trigger trigger,
                    const std::optional<Action>& action) {
    // The configuration was taken by value, so only this copy is edited. An unknown profile is not
    // created, and erasing an absent rule changes nothing.
    const auto found = config.profiles.find(std::string(editing));
    if (found == config.profiles.end()) return config;
    const std::string key = ruleKey(button, trigger);
    if (action)
        found->second.rules.insert_or_assign(key, *action);
    else
        found->second.rules.erase(key);
    return config;
}

}  // namespace vostrel
