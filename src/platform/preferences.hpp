#pragma once

#include <cstddef>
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

    // The bytes stored under the key exactly, but no more than `limit` of them (a longer value
    // gives its first `limit` bytes, so a caller that refuses large values passes its largest
    // size plus one); nothing when there is no entry; an error when there is an entry that
    // cannot be read, which is then not "nothing": it is left as it is.
    [[nodiscard]] virtual Result<std::optional<std::string>> data(std::string_view key,
                                                                  std::size_t limit) const = 0;
    // Replaces the entry whole; an entry that exists but cannot be read is left as it is and
    // the write fails.
    [[nodiscard]] virtual Result<void> set(std::string_view key, std::string_view bytes) = 0;
    // Makes `to` hold the entry of `from` whole, however large, without reading it, and leaves
    // `from` as it is; an error when that cannot be done, and then `to` is left as it was.
    [[nodiscard]] virtual Result<void> keep(std::string_view from, std::string_view to) = 0;
    // Removes the entry; removing a missing entry succeeds.
    [[nodiscard]] virtual Result<void> remove(std::string_view key) = 0;
    // Makes every write so far durable and visible to the other program.
    [[nodiscard]] virtual Result<void> flush() = 0;
    // Where the entry of a key is kept, as the user would look for it.
    [[nodiscard]] virtual std::string location(std::string_view key) const = 0;
    // Drops anything cached so the next read sees what the other program flushed.
    virtual void refresh() = 0;
};

}  // namespace vostrel
