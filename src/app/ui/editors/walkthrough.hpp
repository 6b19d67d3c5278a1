#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "model/config.hpp"

namespace vostrel {

// The configuration with the single click of a button in the global profile set to a preset.
// Without a global profile it is unchanged.
[[nodiscard]] Config withGlobalClick(Config config, std::int64_t button, std::string_view preset);

// The configuration with the two found buttons as its side buttons.
[[nodiscard]] Config withSides(Config config, const std::vector<std::int64_t>& found);

}  // namespace vostrel
