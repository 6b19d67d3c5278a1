#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "manual_scheduler.hpp"

namespace vostrel::testing {

// A manual scheduler that also lets the test wait, without sleeping, until another thread
// (the link's reading thread) has posted a number of tasks.
class WaitingScheduler final : public Scheduler {
public:
    void post(Task task) override {
        inner_.post(std::move(task));
        std::lock_guard lock(mutex_);
        ++posts_;
        posted_.notify_all();
    }
    Timer after(Duration delay, Task task) override { return inner_.after(delay, std::move(task)); }
    [[nodiscard]] TimePoint now() const override { return inner_.now(); }

    // True once `count` posts have arrived in total, false after five seconds without them.
    [[nodiscard]] bool waitForPosts(std::size_t count) {
        std::unique_lock lock(mutex_);
        return posted_.wait_for(lock, std::chrono::seconds(5), [&] { return posts_ >= count; });
    }
    [[nodiscard]] std::size_t posts() {
        std::lock_guard lock(mutex_);
        return posts_;
    }
    void drain() { inner_.drain(); }

private:
    ManualScheduler inner_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::size_t posts_ = 0;
};

// A fresh folder under the system's temporary directory, removed with everything in it.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "link-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Descriptors this process holds open right now.
inline std::size_t openDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

}  // namespace vostrel::testing
