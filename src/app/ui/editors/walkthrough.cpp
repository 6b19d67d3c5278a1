/*
 * Edits a configuration for the walkthrough: each function changes the copy it was given and
 * returns it, so the caller has to store the result.
 */
#include "app/ui/editors/walkthrough.hpp"

#include <string>
#include <utility>

#include "app/ui/editors/mapping_row.hpp"

namespace vostrel {

Config withGlobalClick(Config config, std::int64_t button, std::string_view preset) {
    return savedMapping(std::move(config), globalProfileKey, button, Trigger::click,
                        Action::preset(std::string(preset)));
}

Config withSides(Config config, const std::vector<std::int64_t>& found) {
    config.sides = found;
    return config;
}

}  // namespace vostrel
