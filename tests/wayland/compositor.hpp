#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vostrel::testing {

// The app ids of the Wayland clients the tests start: weston's flower and terminal, and the
// project's own test window (wayland_window, when started with this id).
inline constexpr const char* flower = "org.freedesktop.weston.flower";
inline constexpr const char* terminal = "org.freedesktop.weston.wayland-terminal";
inline constexpr const char* window = "org.example.Window";

// A child process the test owns: started with extra environment, ended (TERM, then KILL) by
// the destructor. As root, `asUser` runs it as nobody, for compositors that refuse root.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child() { stop(); }

    [[nodiscard]] bool start(const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment,
                             bool asUser = false, const std::string& output = "/dev/null");
    void stop();
    [[nodiscard]] bool running();
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// Whether an executable of that name is on PATH.
[[nodiscard]] bool installed(const std::string& program);
// Runs a command to its end and gives its standard output, or nothing when it failed.
[[nodiscard]] std::optional<std::string> output(
    const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);

// A private XDG_RUNTIME_DIR (mode 0700, owned by whoever the compositor runs as), removed at
// the end.
class RuntimeFolder {
public:
    RuntimeFolder();
    ~RuntimeFolder();
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The first entry of `folder` whose name starts with `prefix` and is a socket, waiting up to
// `limit` for it to appear.
[[nodiscard]] std::optional<std::filesystem::path> waitForSocket(
    const std::filesystem::path& folder, const std::string& prefix,
    std::chrono::milliseconds limit = std::chrono::milliseconds(5000));

// sway, headless, with one output and no input devices.
class SwaySession {
public:
    [[nodiscard]] bool start();
    void stop() { sway_.stop(); }
    [[nodiscard]] const std::string& error() const { return error_; }
    [[nodiscard]] std::string ipcSocket() const { return ipc_.string(); }
    // The full path of its Wayland socket, usable as WAYLAND_DISPLAY.
    [[nodiscard]] std::string display() const { return display_.string(); }
    [[nodiscard]] const std::filesystem::path& runtime() const { return runtime_.path(); }
    // Starts a Wayland client of this compositor.
    [[nodiscard]] Child client(const std::vector<std::string>& argv) const;
    // swaymsg with that command; true when sway accepted it.
    [[nodiscard]] bool command(const std::string& text) const;
    // The answer to an IPC message of that type (get_tree, get_workspaces), null when none.
    [[nodiscard]] nlohmann::json ask(const std::string& type) const;
    // The focused workspace's name, empty when there is none.
    [[nodiscard]] std::string focusedWorkspace() const;
    // Whether the window of that app id is full screen.
    [[nodiscard]] bool fullScreen(const std::string& appId) const;

private:
    RuntimeFolder runtime_;
    Child sway_;
    std::filesystem::path ipc_, display_;
    std::string error_;
};

}  // namespace vostrel::testing
