/*
 * Runs wev as a child process under sway and observes it from outside. start() spawns wev with its
 * stdout on a pipe, then asks swaymsg for the window tree until the focused window carries the
 * child's pid. From then on output() gathers what the pipe holds and printed() searches the
 * gathered text. Waits with a time limit go through eventually(), which polls. stop() ends the
 * child and resets pid, pipe and text, so that start() can try again with a new wev.
 */
#include "sway_window.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>

extern char** environ;

namespace vostrel::testing {

namespace {

using namespace std::chrono_literals;

// swaymsg's JSON answer, null when it fails.
nlohmann::json swaymsg(const std::string& type) {
    std::string text;
    FILE* pipe = ::popen(("swaymsg -r -t " + type + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return nullptr;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    if (::pclose(pipe) != 0) return nullptr;
    // With exceptions turned off, text that is not JSON gives a discarded value. It is neither
    // object nor array, so the callers' type checks treat it like the null of a failed command.
    return nlohmann::json::parse(text, nullptr, false);
}

// Searches depth first and returns a pointer into the tree it was given, so that tree must outlive
// the result.
const nlohmann::json* focusedWindow(const nlohmann::json& node) {
    if (!node.is_object()) return nullptr;
    if (node.value("focused", false) && node.contains("app_id")) return &node;
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json& child : node[children])
                if (const nlohmann::json* found = focusedWindow(child)) return found;
    return nullptr;
}

// The condition is tested before the clock, so it runs at least once even with a zero limit, and
// once more after the last sleep.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

}  // namespace

bool swayRunning() {
    return std::getenv("WAYLAND_DISPLAY") != nullptr && std::getenv("SWAYSOCK") != nullptr;
}

bool swayHasInput(const std::string& name, const std::string& type,
                  std::chrono::milliseconds limit) {
    return eventually(
        [&] {
            nlohmann::json inputs = swaymsg("get_inputs");
            if (!inputs.is_array()) return false;
            for (const nlohmann::json& input : inputs)
                if (input.is_object() && input.value("name", "") == name &&
                    input.value("type", "") == type)
                    return true;
            return false;
        },
        limit);
}

SwayWindow::~SwayWindow() {
    stop();
}

bool SwayWindow::start() {
    // A wev started right after another test's has gone is sometimes never in sway's tree,
    // though it was told it has the keyboard: such a one is replaced.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!spawn()) return false;
        std::string seen = "nothing";
        // Comparing pids keeps another focused window from counting as ours; its JSON is kept in
        // `seen` for the error text.
        bool focused = eventually(
            [&] {
                nlohmann::json tree = swaymsg("get_tree");
                const nlohmann::json* window = focusedWindow(tree);
                if (window != nullptr) seen = window->dump();
                return window != nullptr && window->value("pid", 0) == pid_;
            },
            4s);
        if (focused) return true;
        // Built before stop(), which resets pid_ and clears the output quoted here but leaves
        // error_ alone.
        error_ = "wev's window (pid " + std::to_string(pid_) +
                 ") never had the focus; focused: " + seen.substr(0, 300) + "\n" + output();
        stop();
    }
    return false;
}

void SwayWindow::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
    pid_ = -1;
    out_ = -1;
    text_.clear();
}

bool SwayWindow::spawn() {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        error_ = "pipe failed";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on stdout does not inherit the close-on-exec flag set by pipe2, so it is the end
    // that survives into wev.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    // Line-buffered, or its output sits in a block buffer while the test waits.
    char* argv[] = {const_cast<char*>("stdbuf"), const_cast<char*>("-oL"), const_cast<char*>("wev"),
                    nullptr};
    int rc = posix_spawnp(&pid_, "stdbuf", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    out_ = pipe[0];
    ::fcntl(out_, F_SETFL, O_NONBLOCK);
    if (rc != 0) {
        pid_ = -1;
        error_ = "wev cannot be started";
        return false;
    }
    // stdbuf execs wev: the window's pid is the one started here.
    return true;
}

const std::string& SwayWindow::output() {
    char chunk[4096];
    for (ssize_t n; (n = ::read(out_, chunk, sizeof chunk)) > 0;) text_.append(chunk, n);
    return text_;
}

// Searches everything gathered since the window was started, so text printed before this call
// counts too.
bool SwayWindow::printed(const std::string& text, std::chrono::milliseconds limit) {
    return eventually([&] { return output().find(text) != std::string::npos; }, limit);
}

}  // namespace vostrel::testing
