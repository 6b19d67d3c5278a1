#include "platform/prefs/file_preferences.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "platform/runtime/descriptor.hpp"
#include "platform/runtime/temporary_directory.hpp"

namespace vostrel {

namespace {

namespace fs = std::filesystem;

constexpr mode_t folderMode = 0700;
// mkostemp's six random characters.
constexpr std::string_view temporarySuffix = ".XXXXXX";
// Room for the first line of a session copy, which names the entry it was written over.
constexpr std::size_t identityRoom = 256;

Error systemError(std::string_view what, const fs::path& path, int code) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(code) + ".",
            path.string()};
}

Error unreadable(const fs::path& path, std::string_view reason) {
    return {
        "Cannot read " + path.string() + ", so it is left as it is: " + std::string(reason) + ".",
        path.string()};
}

// Keys name files in the folder: no separators, no hidden or relative names.
bool validKey(std::string_view key) {
    return !key.empty() && key.front() != '.' && key.find('/') == std::string_view::npos &&
           key.find('\0') == std::string_view::npos;
}

Error invalidKey(std::string_view key) {
    return {"The preferences key \"" + std::string(key) + "\" cannot name a file.",
            std::string(key)};
}

// A temporary file of a write: "." + key + "." + six letters or digits.
bool temporaryName(std::string_view name) {
    if (name.size() <= 1 + temporarySuffix.size() || name.front() != '.') return false;
    const std::string_view key = name.substr(1, name.size() - 1 - temporarySuffix.size());
    const std::string_view suffix = name.substr(name.size() - temporarySuffix.size());
    return validKey(key) && suffix.front() == '.' &&
           std::all_of(suffix.begin() + 1, suffix.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

fs::path home() {
    if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') {
        return value;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

Result<void> ensureFolder(const fs::path& folder) {
    fs::path partial;
    for (const auto& part : folder) {
        partial /= part;
        if (::mkdir(partial.c_str(), folderMode) != 0 && errno != EEXIST) {
            return systemError("Cannot create the preferences folder", partial, errno);
        }
    }
    return {};
}

// The folder's lock, held by a writer for as long as its temporary file exists. Invalid when
// the folder cannot be opened or the lock not taken (busy, for `LOCK_NB`, or not supported).
Descriptor lockFolder(const fs::path& folder, int how) {
    Descriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lock && ::flock(lock.get(), how) != 0) lock.reset();
    return lock;
}

// Only a regular file is read: opened without blocking (a FIFO would wait for a writer) and
// read no further than `limit` (a device or a huge file would never end).
Result<std::optional<std::string>> readEntry(const fs::path& path, std::size_t limit) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        // No such entry, also when a folder on the way is missing or is a file.
        if (errno == ENOENT || errno == ENOTDIR) return std::optional<std::string>();
        return unreadable(path, std::strerror(errno));
    }
    if (!S_ISREG(status.st_mode)) return unreadable(path, "it is not a regular file");
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file) {
        if (errno == ENOENT) return std::optional<std::string>();
        return unreadable(path, std::strerror(errno));
    }
    // What was opened may not be what was looked at.
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return unreadable(path, "it is not a regular file");

    std::string bytes;
    bytes.reserve(std::min<std::size_t>(limit, static_cast<std::size_t>(status.st_size)));
    char buffer[65536];
    while (bytes.size() < limit) {
        const ssize_t count =
            ::read(file.get(), buffer, std::min(sizeof buffer, limit - bytes.size()));
        if (count < 0) {
            if (errno == EINTR) continue;
            return unreadable(path, std::strerror(errno));
        }
        if (count == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return std::optional<std::string>(std::move(bytes));
}

// An entry is replaced only when there is none or it can be read: what cannot be read is not
// this program's to overwrite.
Result<void> replaceable(const fs::path& target) {
    const auto existing = readEntry(target, 0);
    if (existing.ok()) return {};
    return Error{"Cannot write " + target.string() +
                     ": the entry there cannot be read, so it is left as it is.",
                 target.string()};
}

// Replaces folder/key atomically: a temporary file beside it, fsync, rename.
Result<void> writeFile(const fs::path& folder, std::string_view key, std::string_view bytes) {
    if (auto made = ensureFolder(folder); !made.ok()) return made;
    const fs::path target = folder / std::string(key);
    // Whoever tidies the folder leaves the temporary file alone while this is held. Where
    // locks are not supported, nobody tidies and the write goes on without one.
    const Descriptor lock = lockFolder(folder, LOCK_EX);
    std::string temporary =
        (folder / ("." + std::string(key) + std::string(temporarySuffix))).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return systemError("Cannot write", target, errno);

    // Never leave the temporary file behind, whatever fails.
    auto abandon = [&](int code) {
        ::unlink(temporary.c_str());
        return systemError("Cannot write", target, code);
    };
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) return abandon(errno);
    if (file.close() != 0) return abandon(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(errno);
    return {};
}

// Which entry a path names now; another value means it was replaced or changed since.
std::string identity(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "absent" : "unknown " + std::to_string(errno);
    auto time = [](const timespec& t) {
        return std::to_string(t.tv_sec) + "." + std::to_string(t.tv_nsec);
    };
    return std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
           std::to_string(status.st_size) + " " + std::to_string(status.st_mode) + " " +
           time(status.st_mtim) + " " + time(status.st_ctim);
}

void tidy(const fs::path& folder) {
    const Descriptor lock = lockFolder(folder, LOCK_EX | LOCK_NB);
    if (!lock) return;
    std::error_code failed;
    for (fs::directory_iterator entries(folder, failed), end; !failed && entries != end;
         entries.increment(failed)) {
        const std::string name = entries->path().filename().string();
        if (temporaryName(name) && entries->symlink_status(failed).type() == fs::file_type::regular)
            ::unlinkat(lock.get(), name.c_str(), 0);
    }
}

}  // namespace

fs::path FilePreferences::defaultFolder() {
    fs::path base;
    // The XDG rule: a relative value is to be ignored.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/') {
        base = value;
    } else {
        base = home() / ".config";
    }
    return base / std::string(domain);
}

std::optional<fs::path> FilePreferences::defaultSessionFolder() {
    auto temporary = temporaryDirectory();
    if (!temporary.ok()) return std::nullopt;
    return temporary.value() / std::string(domain);
}

FilePreferences::FilePreferences(fs::path folder, std::optional<fs::path> session)
    : folder_(std::move(folder)), session_(std::move(session)) {}

std::optional<std::string> FilePreferences::sessionCopy(std::string_view key,
                                                        std::size_t limit) const {
    if (!session_) return std::nullopt;
    // A session copy counts while the entry it was written over is still there unchanged.
    const auto copy = readEntry(*session_ / std::string(key), limit + identityRoom);
    if (!copy.ok() || !copy.value()) return std::nullopt;
    const std::string& record = *copy.value();
    const auto end = record.find('\n');
    if (end == std::string::npos ||
        record.compare(0, end, identity(folder_ / std::string(key))) != 0)
        return std::nullopt;
    return record.substr(end + 1, limit);
}

Result<std::optional<std::string>> FilePreferences::data(std::string_view key,
                                                         std::size_t limit) const {
    if (!validKey(key)) return std::optional<std::string>();
    if (auto copy = sessionCopy(key, limit)) return copy;
    return readEntry(folder_ / std::string(key), limit);
}

Result<void> FilePreferences::set(std::string_view key, std::string_view bytes) {
    if (!validKey(key)) return invalidKey(key);
    const fs::path target = folder_ / std::string(key);
    Result<void> written = replaceable(target);
    if (written.ok()) written = writeFile(folder_, key, bytes);
    if (session_) {
        if (written.ok()) {
            ::unlink((*session_ / std::string(key)).c_str());
        } else {
            // What the user chose holds for both programs until the folder takes it; the
            // failure is still reported.
            (void)writeFile(*session_, key, identity(target) + "\n" + std::string(bytes));
        }
    }
    return written;
}

Result<void> FilePreferences::keep(std::string_view from, std::string_view to) {
    if (!validKey(from)) return invalidKey(from);
    if (!validKey(to)) return invalidKey(to);
    const fs::path source = folder_ / std::string(from);
    const fs::path target = folder_ / std::string(to);
    // What counts for `from` is then not the file in the folder.
    if (sessionCopy(from, 0))
        return Error{"The entry " + source.string() + " is held for this session only.",
                     source.string()};
    struct stat status {};
    if (::lstat(source.c_str(), &status) != 0) return systemError("Cannot keep", source, errno);
    if (!S_ISREG(status.st_mode))
        return Error{"Cannot keep " + source.string() + ": it is not a regular file.",
                     source.string()};
    if (auto free = replaceable(target); !free.ok()) return free;
    const Descriptor lock = lockFolder(folder_, LOCK_EX);
    // A fresh temporary name, then the link under it, then the rename over the target: the
    // target is either as it was or the whole entry.
    std::string temporary =
        (folder_ / ("." + std::string(to) + std::string(temporarySuffix))).string();
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0) return systemError("Cannot keep", target, errno);
    (void)file.close();
    ::unlink(temporary.c_str());
    if (::link(source.c_str(), temporary.c_str()) != 0)
        return systemError("Cannot keep", target, errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        return systemError("Cannot keep", target, code);
    }
    if (session_) ::unlink((*session_ / std::string(to)).c_str());
    return {};
}

Result<void> FilePreferences::remove(std::string_view key) {
    if (!validKey(key)) return invalidKey(key);
    const fs::path target = folder_ / std::string(key);
    if (session_) ::unlink((*session_ / std::string(key)).c_str());
    if (::unlink(target.c_str()) != 0 && errno != ENOENT) {
        return systemError("Cannot remove", target, errno);
    }
    return {};
}

Result<void> FilePreferences::flush() {
    const Descriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        // Nothing was ever written, so nothing is waiting to be made durable.
        if (errno == ENOENT) return {};
        return systemError("Cannot flush", folder_, errno);
    }
    if (::fsync(folder.get()) != 0) return systemError("Cannot flush", folder_, errno);
    return {};
}

std::string FilePreferences::location(std::string_view key) const {
    return (folder_ / std::string(key)).string();
}

void FilePreferences::refresh() {
    // Nothing is cached: every read goes to the files.
}

void FilePreferences::removeStaleTemporaryFiles() {
    tidy(folder_);
    if (session_) tidy(*session_);
}

}  // namespace vostrel
