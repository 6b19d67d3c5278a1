#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/result.hpp"

namespace vostrel {

// A 128-bit universally unique identifier.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A fresh random (version 4) UUID: 122 bits from the system's random source.
    [[nodiscard]] static Result<Uuid> random();
    // The 8-4-4-4-12 hexadecimal form, digits in either case; nothing else is accepted.
    [[nodiscard]] static std::optional<Uuid> parse(std::string_view text);

    // The canonical upper-case text, e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    [[nodiscard]] std::string text() const;
    [[nodiscard]] const Bytes& bytes() const { return bytes_; }

    bool operator==(const Uuid&) const = default;

private:
    Bytes bytes_;
};

}  // namespace vostrel
