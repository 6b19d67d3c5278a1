#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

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

    // Runs posted tasks until `done` holds; false after five seconds without a new post.
    template <class Done>
    [[nodiscard]] bool runUntil(Done done) {
        for (;;) {
            const std::size_t seen = posts();
            drain();
            if (done()) return true;
            if (!waitForPosts(seen + 1)) return false;
        }
    }

private:
    ManualScheduler inner_;
    std::mutex mutex_;
    std::condition_variable posted_;
    std::size_t posts_ = 0;
};

}  // namespace vostrel::testing
