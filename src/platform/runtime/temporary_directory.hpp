#pragma once

#include <sys/types.h>

#include <filesystem>

#include "model/result.hpp"

namespace vostrel {

// The per-user temporary directory both programs derive the same way, without telling each
// other: $XDG_RUNTIME_DIR when it is set, exists, belongs to the user and has mode 0700;
// otherwise /tmp/vostrel-<uid>, created with mode 0700 if missing and refused unless it is a
// directory (not a symbolic link) that belongs to the user with exactly that mode.
[[nodiscard]] Result<std::filesystem::path> temporaryDirectory();

// The same rules on explicit inputs: the value of XDG_RUNTIME_DIR (null when unset), the user
// id, and the folder that holds the fallback ("/tmp" in production).
[[nodiscard]] Result<std::filesystem::path> temporaryDirectory(
    const char* runtimeDirectory, uid_t user, const std::filesystem::path& fallbackParent);

}  // namespace vostrel
