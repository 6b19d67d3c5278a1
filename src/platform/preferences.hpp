#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/result.hpp"

namespace vostrel {

// The per-user preferences domain shared by both programs: byte values under keys. Only the
// main program writes; the engine refreshes before every read.
class Preferences {
public:
    // The domain both programs name.
    static constexpr std::string_view domain = "local.vostrel.Vostrel";

    virtual ~Preferences() = default;

    // The bytes stored under the key exactly, or nothing when there is no entry.
    [[nodiscard]] virtual std::optional<std::string> data(std::string_view key) const = 0;
    // Replaces the entry whole.
    [[nodiscard]] virtual Result<void> set(std::string_view key, std::string_view bytes) = 0;
    // Removes the entry; removing a missing entry succeeds.
    [[nodiscard]] virtual Result<void> remove(std::string_view key) = 0;
    // Makes every write so far durable and visible to the other program.
    [[nodiscard]] virtual Result<void> flush() = 0;
    // Drops anything cached so the next read sees what the other program flushed.
    virtual void refresh() = 0;
};

}  // namespace vostrel
