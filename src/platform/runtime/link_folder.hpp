#pragma once

#include <filesystem>

#include "model/result.hpp"
#include "platform/runtime/uuid.hpp"

namespace vostrel {

// The private folder that holds the two pipes of one link.
struct LinkFolder {
    Uuid uuid;
    // `parent` joined with the UUID's canonical text.
    std::filesystem::path path;

    bool operator==(const LinkFolder&) const = default;
};

// Where the folder of `uuid` sits inside `parent` (the per-user temporary directory).
[[nodiscard]] std::filesystem::path linkFolderPath(const std::filesystem::path& parent,
                                                   const Uuid& uuid);

// Creates a folder named by a fresh UUID directly inside `parent`, mode 0700. Missing parents
// are not created; an existing folder of that name is a failure.
[[nodiscard]] Result<LinkFolder> createLinkFolder(const std::filesystem::path& parent);

}  // namespace vostrel
