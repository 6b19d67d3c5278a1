/*
 * Runs programs as child processes for the tests, among them a headless sway in a runtime folder
 * of its own. Every process goes through one fork-and-exec helper: a long-lived one is owned by a
 * Child, which signals its whole process group to end it, while a short one is read to its end
 * through a pipe. SwaySession's start finds the two sockets that sway opens, and clients and
 * questions are pointed at them, so it has to succeed first. Each question runs swaymsg anew and
 * keeps no state between calls.
 */
#include "compositor.hpp"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>
#include <utility>

extern char** environ;

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;
// Serves as group id too. The runtime folder is given to the same ids, so a sway that gave up root
// can still create its sockets there.
constexpr uid_t nobody = 65534;

bool asRoot() {
    return ::geteuid() == 0;
}

// Gives the parent the child's pid, or -1 when the fork fails; the child never returns from here.
// An empty value in the environment removes that variable: {"DISPLAY", ""} starts the program
// without DISPLAY.
pid_t spawn(const std::vector<std::string>& argv,
            const std::map<std::string, std::string>& environment, bool asUser, int out) {
    std::vector<std::string> variables;
    for (char** item = environ; *item; ++item) {
        const std::string entry = *item;
        if (!environment.contains(entry.substr(0, entry.find('=')))) variables.push_back(entry);
    }
    for (const auto& [name, value] : environment)
        if (!value.empty()) variables.push_back(name + "=" + value);
    // These point into argv and variables, which must not change until the exec. They are filled
    // before the fork, so the child has no lists left to build.
    std::vector<char*> args, envp;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& v : variables) envp.push_back(const_cast<char*>(v.c_str()));
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    // From here on only the child runs. It first leads a new process group whose id is its pid,
    // which is what lets stop() signal -pid_.
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    // The copies made by dup2 lack the close-on-exec flag, so they outlive the exec. With a
    // negative out the program keeps the output it inherited.
    if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
    }
    // Groups go before the user: after setuid the process could no longer change them. If any step
    // fails it exits instead of running the program as root.
    if (asUser && asRoot()) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
            ::_exit(126);
    }
    ::execvpe(args[0], args.data(), envp.data());
    ::_exit(127);
}

}  // namespace

Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // The process held so far ends first; overwriting its pid would leave it running without
        // an owner.
        stop();
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

// True means that the fork worked. A program that cannot be executed still gives true, then exits
// with 127 and shows up in running().
bool Child::start(const std::vector<std::string>& argv,
                  const std::map<std::string, std::string>& environment, bool asUser,
                  const std::string& output) {
    stop();
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = spawn(argv, environment, asUser, out);
    if (out >= 0) ::close(out);
    return pid_ > 0;
}

bool Child::running() {
    if (pid_ <= 0) return false;
    int status;
    // This also reaps an ended child, after which the kernel may reuse the pid; clearing it keeps
    // stop() from signalling a stranger.
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

void Child::stop() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGTERM);
    // About two seconds (100 times 20 ms) to end by itself before the group is killed.
    for (int i = 0; i < 100; ++i) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    ::kill(-pid_, SIGKILL);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
}

bool installed(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string list = path ? path : "/usr/bin:/bin";
    std::size_t begin = 0;
    // The <= admits an empty last entry. For "/usr/bin:/bin", 13 characters long, begin goes 0, 9,
    // 14 and the loop ends.
    while (begin <= list.size()) {
        auto end = list.find(':', begin);
        if (end == std::string::npos) end = list.size();
        const auto candidate = std::filesystem::path(list.substr(begin, end - begin)) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
        begin = end + 1;
    }
    return false;
}

std::optional<std::string> output(const std::vector<std::string>& argv,
                                  const std::map<std::string, std::string>& environment) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t pid = spawn(argv, environment, false, pipeFds[1]);
    ::close(pipeFds[1]);
    // Reading comes before waiting, since a program that fills the pipe would otherwise block
    // forever. The end is seen only because the parent closed its own write end above. The text
    // includes standard error.
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        text.append(chunk, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}

// An empty path stands for failure, and the destructor then removes nothing.
RuntimeFolder::RuntimeFolder() {
    char pattern[] = "/tmp/vostrel-wayland-XXXXXX";
    if (const char* made = ::mkdtemp(pattern)) path_ = made;
    ::chmod(path_.c_str(), 0700);
    if (asRoot() && ::chown(path_.c_str(), nobody, nobody) != 0) path_.clear();
}

RuntimeFolder::~RuntimeFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::optional<std::filesystem::path> waitForSocket(const std::filesystem::path& folder,
                                                   const std::string& prefix,
                                                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Looks at least once, even with a limit of zero. A folder that cannot be read counts as empty
    // and is tried again.
    do {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            if (entry.path().filename().string().starts_with(prefix) && entry.is_socket())
                return entry.path();
        std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

bool SwaySession::start() {
    const auto config = runtime() / "sway.conf";
    std::ofstream(config) << "output HEADLESS-1 resolution 1280x800\nxwayland disable\n";
    ::chmod(config.c_str(), 0644);
    // No screen, GPU or input device is needed. The empty entries keep sway from seeing the
    // display and socket of a session the tests run in.
    const std::map<std::string, std::string> environment{{"XDG_RUNTIME_DIR", runtime()},
                                                         {"WLR_BACKENDS", "headless"},
                                                         {"WLR_RENDERER", "pixman"},
                                                         {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                                         {"WAYLAND_DISPLAY", ""},
                                                         {"DISPLAY", ""},
                                                         {"SWAYSOCK", ""}};
    if (!sway_.start({"sway", "-c", config.string()}, environment, true,
                     (runtime() / "sway.log").string())) {
        error_ = "sway did not start.";
        return false;
    }
    auto ipc = waitForSocket(runtime(), "sway-ipc.");
    auto display = waitForSocket(runtime(), "wayland-");
    if (!ipc || !display) {
        error_ = "sway did not open its sockets.";
        return false;
    }
    ipc_ = *ipc;
    display_ = *display;
    return true;
}

Child SwaySession::client(const std::vector<std::string>& argv) const {
    Child child;
    [[maybe_unused]] bool started = child.start(argv, {{"XDG_RUNTIME_DIR", runtime()},
                                                       {"WAYLAND_DISPLAY", display()},
                                                       {"QT_QPA_PLATFORM", "wayland"},
                                                       {"DISPLAY", ""}});
    return child;
}

bool SwaySession::command(const std::string& text) const {
    return output({"swaymsg", "-s", ipcSocket(), text}, {}).has_value();
}

// A null value when swaymsg fails, a discarded one when its answer is not JSON; neither throws
// here.
nlohmann::json SwaySession::ask(const std::string& type) const {
    auto text = output({"swaymsg", "-s", ipcSocket(), "-t", type, "-r"}, {});
    return text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
}

std::string SwaySession::focusedWorkspace() const {
    for (const auto& workspace : ask("get_workspaces"))
        if (workspace.value("focused", false)) return workspace.value("name", "");
    return {};
}

bool SwaySession::fullScreen(const std::string& appId) const {
    std::function<bool(const nlohmann::json&)> walk = [&](const nlohmann::json& node) {
        if (!node.is_object()) return false;
        // Containers without an app_id compare as null and are searched further. A matching window
        // that is not full screen ends only its own branch, so another with the same id can still
        // give true.
        if (node.value("app_id", nlohmann::json()) == appId)
            return node.value("fullscreen_mode", 0) == 1;
        for (const char* list : {"nodes", "floating_nodes"})
            if (node.contains(list))
                for (const auto& child : node[list])
                    if (walk(child)) return true;
        return false;
    };
    return walk(ask("get_tree"));
}

}  // namespace vostrel::testing
