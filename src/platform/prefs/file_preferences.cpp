#include "platform/prefs/file_preferences.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/runtime/descriptor.hpp"

namespace vostrel {

namespace {

constexpr mode_t folderMode = 0700;

Error systemError(std::string_view what, const std::filesystem::path& path, int code) {
    return {std::string(what) + " " + path.string() + ": " + std::strerror(code) + ".",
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

std::filesystem::path home() {
    if (const char* value = std::getenv("HOME"); value != nullptr && value[0] == '/') {
        return value;
    }
    if (const passwd* entry = ::getpwuid(::getuid());
        entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    return "/";
}

}  // namespace

std::filesystem::path FilePreferences::defaultFolder() {
    std::filesystem::path base;
    // The XDG rule: a relative value is to be ignored.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value != nullptr && value[0] == '/') {
        base = value;
    } else {
        base = home() / ".config";
    }
    return base / std::string(domain);
}

FilePreferences::FilePreferences(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::string> FilePreferences::data(std::string_view key) const {
    if (!validKey(key)) return std::nullopt;
    const Descriptor file(::open((folder_ / std::string(key)).c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        if (count == 0) return bytes;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

Result<void> FilePreferences::ensureFolder() const {
    std::filesystem::path partial;
    for (const auto& part : folder_) {
        partial /= part;
        if (::mkdir(partial.c_str(), folderMode) != 0 && errno != EEXIST) {
            return systemError("Cannot create the preferences folder", partial, errno);
        }
    }
    return {};
}

Result<void> FilePreferences::set(std::string_view key, std::string_view bytes) {
    if (!validKey(key)) return invalidKey(key);
    if (auto folder = ensureFolder(); !folder.ok()) return folder;

    const std::filesystem::path target = folder_ / std::string(key);
    std::string temporary = (folder_ / ("." + std::string(key) + ".XXXXXX")).string();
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

Result<void> FilePreferences::remove(std::string_view key) {
    if (!validKey(key)) return invalidKey(key);
    const std::filesystem::path target = folder_ / std::string(key);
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

void FilePreferences::refresh() {
    // Nothing is cached: every read goes to the files.
}

}  // namespace vostrel
