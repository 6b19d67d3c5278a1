/*
 * Runs the engine executable as a child process, with this process as the main program on the
 * other end of the link. The child gets a built environment whose home, configuration and runtime
 * folders lie in one temporary directory, removed on destruction. launch creates the link folder,
 * opens the host end and then spawns the engine with this process's pid and the folder's uuid.
 * Messages from the link collect in received_, and waitFor and pump run the scheduler's queued
 * tasks on the calling thread.
 */
#include "engine_host.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "model/json.hpp"
#include "platform/runtime/link_folder.hpp"

extern "C" char** environ;

namespace vostrel::testing {

namespace fs = std::filesystem;

void WaitingScheduler::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    posted_.notify_all();
}

// The queued entry and the returned Timer share one state, which runUntil consults when the timer
// falls due.
Timer WaitingScheduler::after(Duration delay, Task task) {
    auto state = std::make_shared<Timer::State>();
    std::lock_guard lock(mutex_);
    timers_.push_back({Clock::now() + delay, state, std::move(task)});
    return Timer(state);
}

// Runs tasks on the calling thread with the mutex released, so a task may post or start timers
// itself; what it posts runs in the next round. With a 200 ms timeout and a timer due at 50 ms,
// the wait ends at 50 ms, the timer's task runs, done is asked again, and the next wait lasts
// until 200 ms at most.
bool WaitingScheduler::runUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (done()) return true;
        std::deque<Task> batch;
        std::vector<Task> due;
        {
            std::unique_lock lock(mutex_);
            auto nextTimer = deadline;
            for (const auto& t : timers_) nextTimer = std::min(nextTimer, t.due);
            posted_.wait_until(lock, nextTimer, [&] { return !tasks_.empty(); });
            batch.swap(tasks_);
            const auto now = Clock::now();
            for (auto it = timers_.begin(); it != timers_.end();) {
                if (it->due <= now) {
                    if (!it->state->cancelled) {
                        it->state->done = true;
                        due.push_back(std::move(it->task));
                    }
                    // A cancelled timer stays listed until its due time, then goes without
                    // running.
                    it = timers_.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& task : batch) task();
        for (auto& task : due) task();
        // Past the deadline, the loop ends only after a round that found nothing to run, so even a
        // zero timeout runs what is already queued.
        if (batch.empty() && due.empty() && Clock::now() >= deadline) return done();
    }
}

EngineHost::EngineHost() {
    char pattern[] = "/tmp/vostrel-e2e-XXXXXX";
    if (mkdtemp(pattern)) root_ = pattern;
    runtime_ = root_ / "run";
    config_ = root_ / "config";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all);
    fs::create_directories(config_);
}

// The engine has to be gone before its folders are deleted. The error_code overload reports a
// failed removal without throwing out of the destructor.
EngineHost::~EngineHost() {
    shutdown();
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
}

fs::path EngineHost::engineExecutable() {
    // This program sits at TestHost.app/Contents/MacOS/<name>.
    const auto self = fs::canonical("/proc/self/exe");
    return self.parent_path().parent_path() / "Helpers" / "Vostrel Mouse.app" / "Contents" /
           "MacOS" / "Vostrel Mouse";
}

// If encode fails, the settings file is left empty.
void EngineHost::store(const Config& config) {
    const auto folder = config_ / "local.vostrel.Vostrel";
    fs::create_directories(folder);
    auto bytes = encode(config);
    std::ofstream(folder / "settings", std::ios::binary | std::ios::trunc)
        << (bytes ? bytes.value() : std::string());
}

// Returns the child's pid, or -1 if it could not be started. A negative output leaves stdout and
// stderr inherited; otherwise both go to that descriptor.
pid_t EngineHost::spawn(const std::vector<std::string>& arguments, const std::string& display,
                        int output) {
    std::vector<std::string> environment = {
        "DISPLAY=" + display,
        "XDG_RUNTIME_DIR=" + runtime_.string(),
        "XDG_CONFIG_HOME=" + config_.string(),
        "HOME=" + root_.string(),
        "PATH=/usr/bin:/bin",
        // No session bus: nothing may start one.
        "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root_ / "no-bus").string(),
    };
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());
    std::vector<char*> envp, argv;
    // envp points into the strings of environment, so nothing may be added to that vector from
    // here on.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string program = engineExecutable().string();
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output >= 0) {
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
    }
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// True means only that the process was started; its first status message shows that it is running.
bool EngineHost::launch(const std::string& display, const std::vector<std::string>& options) {
    auto folder = createLinkFolder(runtime_);
    if (!folder) {
        error_ = "link folder: " + folder.error().description;
        return false;
    }
    auto link = MouseLink::open(folder.value().path, true, scheduler_);
    if (!link) {
        error_ = "link: " + link.error().description;
        return false;
    }
    link_ = std::move(link.value());
    // Set before the spawn, so that the engine's first message already finds its receiver.
    link_->onMessage = [this](const EngineMessage& message) { received_.push_back(message); };
    std::vector<std::string> arguments = options;
    arguments.insert(arguments.end(),
                     {"--vostrel", std::to_string(getpid()), folder.value().uuid.text()});
    engine_ = spawn(arguments, display);
    if (engine_ < 0) {
        error_ = "the engine could not be started";
        return false;
    }
    return true;
}

void EngineHost::send(const EngineMessage& message) {
    if (link_) link_->send(message);
}

// Earlier messages count too: to await a repeated answer, clear the received ones before sending
// the question.
bool EngineHost::waitFor(const std::function<bool(const EngineMessage&)>& predicate,
                         std::chrono::milliseconds timeout) {
    return scheduler_.runUntil(
        [&] { return std::any_of(received_.begin(), received_.end(), predicate); }, timeout);
}

void EngineHost::pump(std::chrono::milliseconds duration) {
    (void)scheduler_.runUntil([] { return false; }, duration);
}

// waitpid has no timeout, so a process descriptor, readable once the process ends, is polled
// first. A timeout returns false and leaves the child unreaped; without a descriptor the wait is
// unbounded.
bool EngineHost::waitExit(pid_t pid, std::chrono::milliseconds timeout, int* status) {
    const long fd = syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        pollfd pfd{static_cast<int>(fd), POLLIN, 0};
        int ready;
        do {
            ready = poll(&pfd, 1, static_cast<int>(timeout.count()));
        } while (ready < 0 && errno == EINTR);
        close(static_cast<int>(fd));
        if (ready == 0) return false;
    }
    int ignored = 0;
    return waitpid(pid, status ? status : &ignored, 0) == pid;
}

// Closing the link first lets the engine end by itself within three seconds before it is killed;
// the second wait reaps it. Repeated calls do nothing, as both members are reset.
void EngineHost::shutdown() {
    if (link_) {
        link_->closeHost();
        link_.reset();
    }
    if (engine_ > 0) {
        if (!waitExit(engine_, std::chrono::seconds(3))) {
            kill(engine_, SIGKILL);
            waitExit(engine_, std::chrono::seconds(3));
        }
        engine_ = -1;
    }
}

}  // namespace vostrel::testing
