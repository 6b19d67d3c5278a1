#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "model/result.hpp"

namespace vostrel {

// At most `limit` bytes of the file; a longer file gives its first `limit` bytes, so the caller
// can tell it is too long without holding all of it.
[[nodiscard]] Result<std::string> readFile(const std::string& path, std::size_t limit);

// The file appears whole or not at all: written beside the target, flushed, renamed over it.
// An existing file keeps its permissions; a new one gets 0666 less the umask.
[[nodiscard]] Result<void> writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace vostrel
