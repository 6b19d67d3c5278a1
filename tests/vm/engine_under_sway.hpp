#pragma once

// The engine on the evdev back end under the sway of scripts/vm-test.sh, with two clients: wev
// and a Qt window whose application id a profile is for; helpers asking sway through swaymsg.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine_on_evdev.hpp"
#include "sway_window.hpp"

extern "C" char** environ;

namespace vostrel::testing {

// swaymsg's answer to a command or a question; nothing when it fails.
inline std::optional<std::string> swaymsg(const std::string& arguments) {
    std::string text;
    FILE* pipe = ::popen(("swaymsg " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return text;
}

// The name of sway's focused workspace (get_workspaces, without a JSON reader).
inline std::string focusedWorkspace() {
    auto text = swaymsg("-t get_workspaces -r");
    if (!text) return {};
    for (std::size_t at = 0; (at = text->find("\"name\": \"", at)) != std::string::npos;) {
        at += 9;
        const std::string name = text->substr(at, text->find('"', at) - at);
        const auto next = text->find("\"name\": \"", at);
        const auto focused = text->find("\"focused\": true", at);
        if (focused != std::string::npos && focused < next) return name;
    }
    return {};
}

inline bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A second Wayland client, with an application id of its own: the one a profile is for.
class AppWindow {
public:
    explicit AppWindow(std::string appId) : appId_(std::move(appId)) {}
    ~AppWindow() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Started and mapped, when sway can focus it.
    [[nodiscard]] bool start() {
        std::vector<std::string> environment{"QT_QPA_PLATFORM=wayland"};
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) environment.emplace_back(*e);
        std::vector<char*> envp, argv;
        for (auto& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = VOSTREL_WAYLAND_WINDOW;
        argv = {program.data(), appId_.data(), nullptr};
        if (posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
            return false;
        }
        return eventually([&] { return focus(); }, 10s);
    }
    [[nodiscard]] bool focus() const { return swaymsg(criteria() + " focus").has_value(); }
    [[nodiscard]] std::string criteria() const { return "'[app_id=\"" + appId_ + "\"]'"; }

private:
    std::string appId_;
    pid_t pid_ = -1;
};

inline constexpr const char* profiledId = "org.example.Profiled";

// wev and a client the configuration has a profile for, both under sway, and the engine told
// where sway is, as in the user's session.
class EngineWithProfileUnderSwayTest : public EngineOnEvdevTest {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        ASSERT_TRUE(window.start())
            << window.error()
            << "\nworkspaces: " << swaymsg("-t get_workspaces -r").value_or("(no answer)")
            << "\nseats: " << swaymsg("-t get_seats -r").value_or("");
        ASSERT_TRUE(profiled.start()) << "the profiled client did not map";
        EngineOnEvdevTest::SetUp();
        host.extraEnvironment = {std::string("WAYLAND_DISPLAY=") + std::getenv("WAYLAND_DISPLAY"),
                                 std::string("SWAYSOCK=") + std::getenv("SWAYSOCK")};
    }

    // The engine hears of an activation from sway on its own connection.
    void settle() { host.pump(300ms); }

    SwayWindow window;
    AppWindow profiled{profiledId};
};

}  // namespace vostrel::testing
