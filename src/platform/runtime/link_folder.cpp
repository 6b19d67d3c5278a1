#include "platform/runtime/link_folder.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace vostrel {

namespace {

constexpr const char* pipeNames[] = {"control", "status"};

Error failed(const std::string& what, const std::filesystem::path& path) {
    const int error = errno;
    return Error{what + ": " + std::string(std::strerror(error)) + ".", path.string()};
}

Descriptor openFolder(const std::filesystem::path& path) {
    return Descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// A folder of this user under a UUID's canonical name, which no one holds locked.
bool abandoned(const std::filesystem::directory_entry& entry, const Descriptor& folder) {
    const std::string name = entry.path().filename().string();
    const auto uuid = Uuid::parse(name);
    if (!uuid || uuid->text() != name || !folder) return false;
    struct stat status {};
    if (::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        status.st_uid != ::geteuid())
        return false;
    return ::flock(folder.get(), LOCK_EX | LOCK_NB) == 0;
}

}  // namespace

std::filesystem::path linkFolderPath(const std::filesystem::path& parent, const Uuid& uuid) {
    return parent / uuid.text();
}

Result<LinkFolder> createLinkFolder(const std::filesystem::path& parent) {
    auto uuid = Uuid::random();
    if (!uuid) return uuid.error();
    const auto path = linkFolderPath(parent, uuid.value());
    // Made under a hidden name and locked there, so that no one cleaning up ever sees it
    // unlocked under its own name.
    const auto hidden = parent / ("." + uuid.value().text());
    // mkdir never creates missing parents, and fails if the name is taken.
    if (::mkdir(hidden.c_str(), 0700) != 0)
        return failed("The link folder could not be created", path);
    auto folder = std::make_shared<Descriptor>(openFolder(hidden));
    if (!*folder || ::flock(folder->get(), LOCK_EX | LOCK_NB) != 0 ||
        ::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
        auto error = failed("The link folder could not be created", path);
        ::rmdir(hidden.c_str());
        return error;
    }
    // The umask may have taken bits away; the folder must be exactly owner-only.
    ::fchmod(folder->get(), 0700);
    return LinkFolder{uuid.value(), path, std::move(folder)};
}

int removeAbandonedLinkFolders(const std::filesystem::path& parent) {
    int removed = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(parent, error)) {
        const Descriptor folder = openFolder(entry.path());
        if (!abandoned(entry, folder)) continue;
        for (const char* name : pipeNames) {
            struct stat status {};
            if (::fstatat(folder.get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISFIFO(status.st_mode))
                ::unlinkat(folder.get(), name, 0);
        }
        if (::rmdir(entry.path().c_str()) == 0) ++removed;
    }
    return removed;
}

}  // namespace vostrel
