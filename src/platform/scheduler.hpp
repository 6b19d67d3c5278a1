#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace vostrel {

// The only way logic reads time or defers work, so tests can drive it with a manual clock.
using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

// Handle of a delayed task. Copies share the task; dropping a handle does not cancel it.
class Timer {
public:
    struct State {
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
    };

    Timer() = default;
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void cancel() {
        if (state_) state_->cancelled = true;
    }
    // True while the task is still due to run.
    [[nodiscard]] bool pending() const { return state_ && !state_->cancelled && !state_->done; }

private:
    std::shared_ptr<State> state_;
};

class Scheduler {
public:
    using Task = std::function<void()>;

    virtual ~Scheduler() = default;

    // Runs the task on the main thread soon. Safe to call from any thread.
    virtual void post(Task task) = 0;
    // Runs the task on the main thread once the delay has passed, unless cancelled first.
    // Main thread only.
    virtual Timer after(Duration delay, Task task) = 0;
    [[nodiscard]] virtual TimePoint now() const = 0;
};

// Seconds as the configuration stores them, to a scheduler delay.
inline Duration seconds(double value) {
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

}  // namespace vostrel
