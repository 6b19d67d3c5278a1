#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/config.hpp"

namespace vostrel {

// What one mapping row shows for a button and trigger in the edited profile.
struct MappingState {
    // The edited profile's own rule, if any.
    std::optional<Action> own;
    // `own`, else the global profile's rule for the same key.
    std::optional<Action> shown;
    // An application profile without a rule of its own: the row shows the global marker.
    bool inherit = false;
    // The button label: the shown action's mapping title, "Original" or "None".
    std::string title;
    // The shown action's mapping title, or "Unassigned".
    std::string summary;
    // "Global · " and the summary when inheriting, else the summary.
    std::string tooltip;
    // The trigger's text, ", " and the summary.
    std::string accessibleLabel;

    bool operator==(const MappingState&) const = default;
};

[[nodiscard]] MappingState mappingState(const Config& config, std::string_view editing,
                                        std::int64_t button, Trigger trigger);

// The configuration after saving a row's choice: the rule set, or removed when there is no
// action, in the edited profile. A missing profile leaves the configuration unchanged.
[[nodiscard]] Config savedMapping(Config config, std::string_view editing, std::int64_t button,
                                  Trigger trigger, const std::optional<Action>& action);

}  // namespace vostrel
