#pragma once

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/scheduler.hpp"

namespace vostrel::testing {

// A scheduler on a clock that moves only when the test says so.
class ManualScheduler final : public Scheduler {
public:
    void post(Task task) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }

    Timer after(Duration delay, Task task) override {
        auto state = std::make_shared<Timer::State>();
        timers_.push_back({now_ + std::max(delay, Duration::zero()), sequence_++, state, std::move(task)});
        return Timer(state);
    }

    [[nodiscard]] TimePoint now() const override { return now_; }

    // Runs everything posted so far, and what those tasks post in turn.
    void drain() {
        for (;;) {
            std::vector<Task> batch;
            {
                std::lock_guard lock(mutex_);
                batch.swap(posted_);
            }
            if (batch.empty()) return;
            for (auto& task : batch) task();
        }
    }

    // Moves the clock forward, running posted tasks and each timer at its own due time.
    void advance(Duration by) {
        const TimePoint target = now_ + by;
        drain();
        for (;;) {
            auto next = nextDue(target);
            if (next == timers_.end()) break;
            Entry entry = std::move(*next);
            timers_.erase(next);
            now_ = entry.due;
            if (!entry.state->cancelled) {
                entry.state->done = true;
                entry.task();
            }
            drain();
        }
        now_ = target;
    }

    // Timers still waiting to run.
    [[nodiscard]] std::size_t pendingTimers() const {
        return static_cast<std::size_t>(std::count_if(timers_.begin(), timers_.end(), [](const Entry& e) {
            return !e.state->cancelled;
        }));
    }

private:
    struct Entry {
        TimePoint due;
        std::uint64_t sequence;
        std::shared_ptr<Timer::State> state;
        Task task;
    };

    std::vector<Entry>::iterator nextDue(TimePoint limit) {
        auto best = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->due > limit) continue;
            if (best == timers_.end() || it->due < best->due ||
                (it->due == best->due && it->sequence < best->sequence))
                best = it;
        }
        return best;
    }

    TimePoint now_{};
    std::uint64_t sequence_ = 0;
    std::vector<Entry> timers_;
    std::mutex mutex_;
    std::vector<Task> posted_;
};

}  // namespace vostrel::testing
