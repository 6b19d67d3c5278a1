#pragma once

#include <filesystem>
#include <memory>

#include "model/result.hpp"
#include "platform/runtime/descriptor.hpp"
#include "platform/runtime/uuid.hpp"

namespace vostrel {

// The private folder that holds the two pipes of one link.
struct LinkFolder {
    Uuid uuid;
    // `parent` joined with the UUID's canonical text.
    std::filesystem::path path;
    // The folder, open and locked (flock) for as long as its main program keeps this: the
    // kernel drops the lock when that program ends, however it ends.
    std::shared_ptr<const Descriptor> lock;

    bool operator==(const LinkFolder&) const = default;
};

// Where the folder of `uuid` sits inside `parent` (the per-user temporary directory).
[[nodiscard]] std::filesystem::path linkFolderPath(const std::filesystem::path& parent,
                                                   const Uuid& uuid);

// Creates a folder named by a fresh UUID directly inside `parent`, mode 0700, locked before it
// appears under that name. Missing parents are not created; an existing folder of that name is
// a failure.
[[nodiscard]] Result<LinkFolder> createLinkFolder(const std::filesystem::path& parent);

// Removes the link folders in `parent` that no live main program holds: folders of this user
// named by a UUID's canonical text and not locked, with their "control" and "status" pipes. A
// folder that holds anything else stays. Gives how many went.
int removeAbandonedLinkFolders(const std::filesystem::path& parent);

}  // namespace vostrel
