#include "platform/runtime/link_folder.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vostrel {

std::filesystem::path linkFolderPath(const std::filesystem::path& parent, const Uuid& uuid) {
    return parent / uuid.text();
}

Result<LinkFolder> createLinkFolder(const std::filesystem::path& parent) {
    auto uuid = Uuid::random();
    if (!uuid) return uuid.error();
    const auto path = linkFolderPath(parent, uuid.value());
    // mkdir never creates missing parents, and fails if the name is taken.
    if (::mkdir(path.c_str(), 0700) != 0) {
        const int error = errno;
        return Error{
            "The link folder could not be created: " + std::string(std::strerror(error)) + ".",
            path.string()};
    }
    // The umask may have taken bits away; the folder must be exactly owner-only.
    ::chmod(path.c_str(), 0700);
    return LinkFolder{uuid.value(), path};
}

}  // namespace vostrel
