/*
 * Reads files up to a size cap and replaces files by way of a temporary one in the same folder.
 * Every failing system call that ends an operation becomes an Error through failure. Writing
 * relies on its order of steps: the target's name is touched by the rename alone, so a failure
 * before that leaves the old content as it was.
 */
#include "app/controller/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/runtime/descriptor.hpp"

namespace vostrel {

namespace {

// The error number comes in as a value, so later library calls cannot change it. The message shows
// just the last path component: for /a/b.json and ENOENT it ends in “b.json”: No such file or
// directory. The full path travels beside it in the Error.
Error failure(const char* what, const std::string& path, int error) {
    const std::string name = std::filesystem::path(path).filename().string();
    return Error{std::string(what) + " “" + name + "”: " + std::strerror(error) + ".", path};
}

// The file-creation mask, read without changing it.
mode_t currentUmask() {
    // umask() can only report the mask by replacing it, which other threads would notice, so the
    // kernel's status text is parsed instead. A value of 0022, read in base 8, gives 022.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    // Used when no such line is found, for example without /proc; a new file then gets 0644.
    return 022;
}

}  // namespace

Result<std::string> readFile(const std::string& path, std::size_t limit) {
    // Not blocking in open: a named pipe would wait there for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failure("Could not read", path, errno);
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return failure("Could not read", path, errno);
    if (S_ISDIR(status.st_mode)) return failure("Could not read", path, EISDIR);
    if (!S_ISREG(status.st_mode)) {
        const std::string name = std::filesystem::path(path).filename().string();
        return Error{"Could not read “" + name + "”: Not a regular file.", path};
    }
    std::string bytes;
    char chunk[65536];
    while (bytes.size() < limit) {
        // The last chunk is cut to what the limit leaves: with a limit of 100000 the second read
        // asks for at most 34464 bytes.
        const ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure("Could not read", path, errno);
        if (n == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    return bytes;
}

Result<void> writeFileAtomically(const std::string& path, std::string_view bytes) {
    const std::filesystem::path target(path);
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    Descriptor fd(::mkstemp(temporary.data()));
    if (fd.get() < 0) return failure("Could not write", path, errno);
    // The caller's errno is copied into the parameter before unlink runs and can overwrite it.
    auto abandon = [&](int error) {
        ::unlink(temporary.c_str());
        return failure("Could not write", path, error);
    };

    struct stat existing {};
    // mkstemp creates the file with mode 0600, so the wanted mode has to be set explicitly.
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                             : (0666 & ~currentUmask());
    if (::fchmod(fd.get(), mode) != 0) return abandon(errno);

    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno, so EIO is reported rather than looping forever.
        if (n <= 0) return abandon(n < 0 ? errno : EIO);
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return abandon(errno);
    // Closing can still report a write error, so it is checked while the old file is in place.
    if (fd.close() != 0) return abandon(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) return abandon(errno);

    // The rename itself lasts once the folder is flushed.
    const std::string folder = target.parent_path().empty() ? "." : target.parent_path().string();
    Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) ::fsync(directory.get());
    return {};
}

}  // namespace vostrel
