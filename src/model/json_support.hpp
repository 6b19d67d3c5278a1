#pragma once

// How the configuration reader describes and locates failures, and reads exact integers.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "model/result.hpp"

namespace vostrel::json_support {

// An empty location is the document root, so child("", "dock") is "dock" without a leading dot.
inline std::string child(std::string_view location, std::string_view name) {
    std::string path(location);
    if (!path.empty()) path += '.';
    path += name;
    return path;
}

inline std::string element(std::string_view location, std::size_t index) {
    return std::string(location) + '[' + std::to_string(index) + ']';
}

inline Error mismatch(const std::string& location, std::string_view expected) {
    if (location.empty()) return {"The document must be " + std::string(expected) + ".", location};
    return {"The value of \"" + location + "\" must be " + std::string(expected) + ".", location};
}

inline Error missing(const std::string& path) {
    return {"The member \"" + path + "\" is missing.", path};
}

// The cases an action may hold, in the order both readers try them.
inline constexpr std::array<std::string_view, 7> actionCases{
    "preset", "open", "keys", "native", "disabled", "click", "scroll"};

inline Error notJson(std::size_t byte) {
    return {"The data is not valid JSON.", "byte " + std::to_string(byte)};
}

// Integral numbers written with a fraction or exponent are read only where a double holds
// every integer exactly.
inline constexpr double exactDoubleLimit = 9007199254740992.0;  // 2^53

template <class T>
std::optional<T> exactInteger(const nlohmann::json& value) {
    using Limits = std::numeric_limits<T>;
    // Must come before the signed test: is_number_integer() is also true for unsigned values, and
    // 18446744073709551615 read as std::int64_t would turn into -1.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(Limits::max())) return std::nullopt;
        return static_cast<T>(number);
    }
    if (value.is_number_integer()) {
        const auto number = value.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            // The sign is tested before the cast, since -1 would become 18446744073709551615 and
            // pass as a std::uint64_t.
            if (number < 0 || static_cast<std::uint64_t>(number) > Limits::max()) {
                return std::nullopt;
            }
        } else {
            if (number < Limits::min() || number > Limits::max()) return std::nullopt;
        }
        return static_cast<T>(number);
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The negated comparison also rejects NaN, for which `<=` is false. 1e3 is read as 1000;
        // 1.5 is refused.
        if (!(std::fabs(number) <= exactDoubleLimit) || std::trunc(number) != number) {
            return std::nullopt;
        }
        // Matters for narrow types: 65536.0 is refused for std::uint16_t. For 64-bit types the
        // 2^53 limit above has already kept the cast in range.
        if (number < static_cast<double>(Limits::min()) ||
            number > static_cast<double>(Limits::max())) {
            return std::nullopt;
        }
        return static_cast<T>(number);
    }
    return std::nullopt;
}

// Types without a branch of their own get the last phrase, so a new narrower type needs its own.
template <class T>
constexpr std::string_view integerRange() {
    if constexpr (std::is_same_v<T, std::uint16_t>) return "an integer from 0 to 65535";
    if constexpr (std::is_same_v<T, std::uint64_t>) return "an unsigned 64-bit integer";
    return "a 64-bit integer";
}

}  // namespace vostrel::json_support
