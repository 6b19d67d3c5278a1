#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

namespace vostrel::testing {

// A folder whose entries stay readable but which takes no new data: a small tmpfs filled to
// the last byte where the test may mount one (root with the right to mount), otherwise a
// folder without write permission (which root would ignore). Unmounted when it goes.
class RefusingFolder {
public:
    RefusingFolder() = default;
    RefusingFolder(const RefusingFolder&) = delete;
    RefusingFolder& operator=(const RefusingFolder&) = delete;
    ~RefusingFolder() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace, ignored);
    }

    // Creates `path` (its parent must exist) holding `files`, then makes it refuse writes.
    // False, with the reason in `why`, when this process can do neither.
    bool make(const std::filesystem::path& path, const std::map<std::string, std::string>& files,
              std::string& why) {
        path_ = path;
        std::filesystem::create_directory(path_);
        if (::geteuid() == 0) {
            if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
                why = "running as root without the right to mount a tmpfs to fill";
                return false;
            }
            mounted_ = true;
        }
        for (const auto& [name, bytes] : files)
            std::ofstream(path_ / name, std::ios::binary) << bytes;
        if (mounted_) return fill(why);
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec,
            std::filesystem::perm_options::replace);
        return true;
    }

    // Lets writes succeed again.
    void release() {
        if (mounted_)
            std::filesystem::remove(path_ / filler);
        else
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
    }

    [[nodiscard]] bool full() const { return mounted_; }

private:
    static constexpr const char* filler = "filler";

    bool fill(std::string& why) {
        const int fd = ::open((path_ / filler).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            why = "cannot create the filler file";
            return false;
        }
        const std::string block(4096, 'f');
        for (;;) {
            const ssize_t written = ::write(fd, block.data(), block.size());
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) break;
        }
        const bool filled = errno == ENOSPC;
        ::close(fd);
        if (!filled) why = "the tmpfs would not fill";
        return filled;
    }

    std::filesystem::path path_;
    bool mounted_ = false;
};

}  // namespace vostrel::testing
