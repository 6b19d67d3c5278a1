#pragma once

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "link/engine_message.hpp"
#include "link/mouse_link.hpp"
#include "model/config.hpp"
#include "platform/scheduler.hpp"

namespace vostrel::testing {

// A scheduler whose main thread is the test's: posts from any thread wait in a queue until the
// test runs them while it waits for something.
class WaitingScheduler final : public Scheduler {
public:
    void post(Task task) override;
    Timer after(Duration delay, Task task) override;
    [[nodiscard]] TimePoint now() const override { return Clock::now(); }
    // Runs posted tasks and due timers until the condition holds or the time is up.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);

private:
    struct Delayed {
        TimePoint due;
        std::shared_ptr<Timer::State> state;
        Task task;
    };
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
    std::vector<Delayed> timers_;
};

// What a test host needs to run the real engine: a private runtime and configuration folder,
// the link folder with its pipes (this process is the main program), and the engine process.
class EngineHost {
public:
    EngineHost();
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // The engine inside this test program's application folder.
    [[nodiscard]] static std::filesystem::path engineExecutable();

    // NAME=value entries added to the engine's environment, such as a desktop's socket.
    std::vector<std::string> extraEnvironment;

    // Stores the configuration where the engine reads it.
    void store(const Config& config);
    // Creates the link folder, opens the host side and starts the engine with the launch
    // arguments for this process on the display, after `options` (such as "--input=evdev").
    // False with error() on failure.
    [[nodiscard]] bool launch(const std::string& display,
                              const std::vector<std::string>& options = {});
    // Starts the engine with other arguments (no link is made).
    pid_t spawn(const std::vector<std::string>& arguments, const std::string& display,
                int output = -1);

    void send(const EngineMessage& message);
    // Waits until a received message satisfies the predicate (received ones count too).
    bool waitFor(const std::function<bool(const EngineMessage&)>& predicate,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitFor(const EngineMessage& message,
                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return waitFor([&](const EngineMessage& m) { return m == message; }, timeout);
    }
    // Runs the link for a while without waiting for anything in particular.
    void pump(std::chrono::milliseconds duration);
    [[nodiscard]] const std::vector<EngineMessage>& received() const { return received_; }
    void clearReceived() { received_.clear(); }

    // Waits for the engine to end; false if it still runs after the timeout.
    bool waitExit(pid_t pid, std::chrono::milliseconds timeout, int* status = nullptr);
    [[nodiscard]] pid_t engine() const { return engine_; }
    [[nodiscard]] const std::filesystem::path& runtime() const { return runtime_; }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] WaitingScheduler& scheduler() { return scheduler_; }
    // Closes the link (the engine is told to stop) and waits for the engine.
    void shutdown();

private:
    std::filesystem::path root_, runtime_, config_;
    WaitingScheduler scheduler_;
    std::unique_ptr<MouseLink> link_;
    std::vector<EngineMessage> received_;
    pid_t engine_ = -1;
    std::string error_;
};

}  // namespace vostrel::testing
