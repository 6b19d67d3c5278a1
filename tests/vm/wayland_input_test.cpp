// Input from uinput devices as a Wayland window receives it, under sway with libinput: run by
// scripts/vm-test.sh (ctest label vm-wayland), which starts sway in the virtual machine and sets
// WAYLAND_DISPLAY and SWAYSOCK. The window is wev's, which prints what it receives.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "uinput_devices.hpp"

extern char** environ;

namespace vostrel::testing {
namespace {

using namespace std::chrono_literals;

// swaymsg's JSON answer, null when it fails.
nlohmann::json swaymsg(const std::string& type) {
    std::string text;
    if (FILE* pipe = ::popen(("swaymsg -r -t " + type + " 2>/dev/null").c_str(), "r")) {
        char chunk[4096];
        for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
        if (::pclose(pipe) != 0) return nullptr;
    }
    return nlohmann::json::parse(text, nullptr, false);
}

const nlohmann::json* focusedWindow(const nlohmann::json& node) {
    if (!node.is_object()) return nullptr;
    if (node.value("focused", false) && node.contains("app_id")) return &node;
    for (const char* children : {"nodes", "floating_nodes"})
        if (node.contains(children))
            for (const nlohmann::json& child : node[children])
                if (const nlohmann::json* found = focusedWindow(child)) return found;
    return nullptr;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// wev in its own window, its output collected from a pipe.
class Wev {
public:
    ~Wev() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }

    bool start() {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        // Line-buffered, or its output sits in a block buffer while the test waits.
        char* argv[] = {const_cast<char*>("stdbuf"), const_cast<char*>("-oL"),
                        const_cast<char*>("wev"), nullptr};
        int rc = posix_spawnp(&pid_, "stdbuf", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        out_ = pipe[0];
        ::fcntl(out_, F_SETFL, O_NONBLOCK);
        return rc == 0;
    }

    // Everything it printed so far.
    const std::string& output() {
        char chunk[4096];
        for (ssize_t n; (n = ::read(out_, chunk, sizeof chunk)) > 0;) text_.append(chunk, n);
        return text_;
    }
    bool printed(const std::string& text, std::chrono::milliseconds limit) {
        return eventually([&] { return output().find(text) != std::string::npos; }, limit);
    }
    [[nodiscard]] pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
};

class WaylandInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("WAYLAND_DISPLAY") == nullptr || std::getenv("SWAYSOCK") == nullptr)
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        std::string why;
        if (!uinputAvailable(why)) GTEST_SKIP() << why;
        ASSERT_TRUE(wev.start());
        ASSERT_TRUE(eventually(
            [&] {
                nlohmann::json tree = swaymsg("get_tree");
                const nlohmann::json* window = focusedWindow(tree);
                return window != nullptr && window->value("pid", 0) == wev.pid();
            },
            10s))
            << "wev's window never had the focus";
        ASSERT_TRUE(mouse.create(VirtualDevice::mouse("Vostrel Wayland Mouse"))) << mouse.error();
        ASSERT_TRUE(keyboard.create(VirtualDevice::keyboard("Vostrel Wayland Keys")))
            << keyboard.error();
        ASSERT_TRUE(eventually([&] { return swayHas("Vostrel Wayland Mouse", "pointer"); }, 10s));
        ASSERT_TRUE(eventually([&] { return swayHas("Vostrel Wayland Keys", "keyboard"); }, 10s));
        // Onto the window, which fills the output.
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 40}, {EV_REL, REL_Y, 30}}));
        ASSERT_TRUE(wev.printed("wl_pointer] enter", 5s)) << wev.output();
    }

    static bool swayHas(const std::string& name, const std::string& type) {
        nlohmann::json inputs = swaymsg("get_inputs");
        if (!inputs.is_array()) return false;
        for (const nlohmann::json& input : inputs)
            if (input.is_object() && input.value("name", "") == name &&
                input.value("type", "") == type)
                return true;
        return false;
    }

    Wev wev;
    VirtualDevice mouse;
    VirtualDevice keyboard;
};

TEST_F(WaylandInputTest, TheWindowGetsTheVirtualMouseButtonsAndKeyboardKeys) {
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 0}}));
    EXPECT_TRUE(wev.printed("button: 272 (left), state: 0", 5s)) << wev.output();
    ASSERT_TRUE(keyboard.write({{EV_KEY, KEY_LEFTCTRL, 1}, {EV_KEY, KEY_A, 1}}));
    ASSERT_TRUE(keyboard.write({{EV_KEY, KEY_A, 0}, {EV_KEY, KEY_LEFTCTRL, 0}}));
    // xkb key codes are evdev's plus 8.
    EXPECT_TRUE(wev.printed("key: 38; state: 0", 5s)) << wev.output();
    EXPECT_NE(wev.output().find("depressed: 00000004"), std::string::npos)
        << "Ctrl held with the key\n"
        << wev.output();
}

TEST_F(WaylandInputTest, NothingOfAGrabbedMouseReachesTheWindow) {
    EventReader grabber;
    ASSERT_TRUE(grabber.open(mouse.node()));
    ASSERT_EQ(grabber.grab(), 0);
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_SIDE, 0}}));
    ASSERT_EQ(describe(grabber.drain(100ms)), "{BTN_SIDE=1 BTN_SIDE=0}");
    ASSERT_EQ(grabber.ungrab(), 0);
    // A click after the grab ends marks how far the window's input has come.
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 1}}));
    ASSERT_TRUE(mouse.write({{EV_KEY, BTN_LEFT, 0}}));
    ASSERT_TRUE(wev.printed("button: 272 (left), state: 0", 5s)) << wev.output();
    EXPECT_EQ(wev.output().find("button: 275"), std::string::npos) << wev.output();
}

}  // namespace
}  // namespace vostrel::testing
