/*
 * Picks the per-user directory in two stages: the runtime directory is used only if it passes
 * every check, otherwise a folder under the fallback parent is created or accepted. An unusable
 * runtime directory is passed over without an error, while an unusable fallback folder ends in an
 * Error that carries its path. The overload without arguments only supplies the environment, the
 * effective user id and /tmp.
 */
#include "platform/runtime/temporary_directory.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace vostrel {

namespace {

bool privateDirectory(const struct stat& status, uid_t user) {
    // The mask keeps the setuid, setgid and sticky bits too, so 01700 fails just as 0750 does.
    return S_ISDIR(status.st_mode) && status.st_uid == user && (status.st_mode & 07777) == 0700;
}

bool usableRuntimeDirectory(const char* value, uid_t user) {
    // A relative value would depend on each program's working directory, so the two could end up
    // in different places.
    if (value == nullptr || value[0] != '/') return false;
    struct stat status {};
    return ::stat(value, &status) == 0 && privateDirectory(status, user);
}

Error refused(const std::filesystem::path& path, const std::string& why) {
    return Error{"The temporary folder " + path.string() + " " + why + ".", path.string()};
}

}  // namespace

Result<std::filesystem::path> temporaryDirectory(const char* runtimeDirectory, uid_t user,
                                                 const std::filesystem::path& fallbackParent) {
    if (usableRuntimeDirectory(runtimeDirectory, user))
        return std::filesystem::path(runtimeDirectory);

    const auto path = fallbackParent / ("vostrel-" + std::to_string(user));
    bool created = false;
    if (::mkdir(path.c_str(), 0700) == 0) {
        // An existing folder is no failure here, but `created` stays false, so its mode is checked
        // below and never changed.
        created = true;
    } else if (errno != EEXIST) {
        return refused(path, "cannot be created");
    }
    // Opened without following a link, so the checks below apply to the directory itself and
    // not to whatever another user planted under that name.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return refused(path, "is not a directory");
    // A fresh directory gets exactly 0700 whatever the umask took away.
    if (created) ::fchmod(fd, 0700);
    struct stat status {};
    // Reads the opened descriptor rather than the path, which could name something else by now.
    const bool statusRead = ::fstat(fd, &status) == 0;
    ::close(fd);
    if (!statusRead || !S_ISDIR(status.st_mode)) return refused(path, "is not a directory");
    if (status.st_uid != user) return refused(path, "belongs to another user");
    if ((status.st_mode & 07777) != 0700) return refused(path, "is not private (mode 0700)");
    return path;
}

Result<std::filesystem::path> temporaryDirectory() {
    return temporaryDirectory(std::getenv("XDG_RUNTIME_DIR"), ::geteuid(), "/tmp");
}

}  // namespace vostrel
