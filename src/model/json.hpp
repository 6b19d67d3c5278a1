#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "model/action.hpp"
#include "model/chord.hpp"
#include "model/config.hpp"
#include "model/result.hpp"

namespace vostrel {

// Compact for the stored configuration; indented with sorted member names for export.
enum class JsonLayout { compact, indented };

// Fails only when duration or interval is not a finite number.
[[nodiscard]] Result<std::string> encode(const Config& config,
                                         JsonLayout layout = JsonLayout::compact);

// Structural decoding only: every member present with its JSON type, exact integers in range,
// actions with exactly one recognised case. Migration and validity are the store's.
[[nodiscard]] Result<Config> decodeConfig(std::string_view bytes);

// The same forms as parts of larger documents (the link's messages use the tagged-variant
// convention of actions).
[[nodiscard]] Result<nlohmann::json> toJson(const Config& config);
[[nodiscard]] nlohmann::json toJson(const Action& action);
[[nodiscard]] nlohmann::json toJson(const Chord& chord);

// The description of a tagged variant with none or several recognised cases.
inline constexpr std::string_view invalidCaseCount = "Invalid number of keys found, expected one.";

}  // namespace vostrel
