// The real engine on the evdev back end under sway (engine_on_evdev.hpp): what a Wayland window
// receives. Run by scripts/vm-test.sh in a virtual machine (ctest label vm-wayland).

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine_on_evdev.hpp"
#include "sway_window.hpp"

extern "C" char** environ;

namespace vostrel::testing {
namespace {

// swaymsg's answer to a command or a question; nothing when it fails.
std::optional<std::string> swaymsg(const std::string& arguments) {
    std::string text;
    FILE* pipe = ::popen(("swaymsg " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) text.append(chunk, n);
    if (::pclose(pipe) != 0) return std::nullopt;
    return text;
}

// The name of sway's focused workspace (get_workspaces, without a JSON reader).
std::string focusedWorkspace() {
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

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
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

class EngineUnderSwayTest : public EngineOnEvdevTest {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        // The window first: wev started with a pointer already plugged is gone from sway's
        // tree at once.
        ASSERT_TRUE(window.start()) << window.error();
        EngineOnEvdevTest::SetUp();
    }

    SwayWindow window;
};

TEST_F(EngineUnderSwayTest, AMappedClickReachesTheWindowAsItsChordAnUnmappedOneAsTheClick) {
    // 0x0B is B's key code in stored chords.
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));
    // Onto the window through the clone, once sway has taken it.
    for (int i = 0; i < 100 && window.output().find("wl_pointer] enter") == std::string::npos;
         ++i) {
        ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 4}, {EV_REL, REL_Y, 3}}));
        window.printed("wl_pointer] enter", 100ms);
    }
    ASSERT_TRUE(window.printed("wl_pointer] enter", 0ms)) << window.output();

    click(BTN_SIDE);
    // xkb key codes are evdev's plus 8: B is 56, with Ctrl held.
    EXPECT_TRUE(window.printed("key: 56; state: 0", 5s)) << window.output();
    EXPECT_NE(window.output().find("depressed: 00000004"), std::string::npos) << window.output();
    click(BTN_EXTRA);
    EXPECT_TRUE(window.printed("button: 276 (extra), state: 0", 5s)) << window.output();
    EXPECT_EQ(window.output().find("button: 275"), std::string::npos) << window.output();
}

constexpr const char* profiledId = "org.example.Profiled";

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

TEST_F(EngineWithProfileUnderSwayTest, TheProfilesChordWhileItsClientIsInFrontTheGlobalOneElse) {
    // 0x0B is B's key code in stored chords, 0x2D N's.
    Config config = sideClick(Action::keys({Chord{0x0B, Chord::control, "global"}}));
    config.profiles[profiledId] =
        Profile{"Profiled",
                {{ruleKey(3, Trigger::click), Action::keys({Chord{0x2D, Chord::control, "app"}})}}};
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));

    const std::string app = "{KEY_LEFTCTRL=1 KEY_N=1 KEY_N=0 KEY_LEFTCTRL=0}";
    const std::string global = "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}";
    struct Round {
        bool profiledInFront;
        const std::string& typed;
    };
    for (const Round& round : {Round{true, app}, Round{false, global}, Round{true, app}}) {
        if (round.profiledInFront)
            ASSERT_TRUE(profiled.focus());
        else
            ASSERT_TRUE(swaymsg("'[pid=" + std::to_string(window.pid()) + "]' focus"));
        settle();
        keyboard.drain(0ms);
        click(BTN_SIDE);
        EXPECT_EQ(describe(keyboard.drain(500ms)), round.typed)
            << (round.profiledInFront ? "profiled client in front" : "wev in front");
    }
    // What wev in front received: the global chord, B (xkb 56) with Ctrl.
    EXPECT_TRUE(window.printed("key: 56; state: 0", 5s)) << window.output();
    EXPECT_EQ(window.output().find("key: 65;"), std::string::npos) << window.output();
}

TEST_F(EngineWithProfileUnderSwayTest, ADesktopSwitchPresetMovesSwaysWorkspaceAndIsReported) {
    ASSERT_TRUE(swaymsg(profiled.criteria() + " move to workspace 2"));
    ASSERT_TRUE(swaymsg("'[pid=" + std::to_string(window.pid()) + "]' focus"));
    ASSERT_EQ(focusedWorkspace(), "1");
    Config config = sideClick(Action::preset("Next desktop"));
    config.profiles.at("*").rules[ruleKey(4, Trigger::click)] = Action::preset("Previous desktop");
    ASSERT_NO_FATAL_FAILURE(start(config));

    click(BTN_SIDE);
    EXPECT_TRUE(eventually([] { return focusedWorkspace() == "2"; }, 5s)) << focusedWorkspace();
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(124)));
    click(BTN_EXTRA);
    EXPECT_TRUE(eventually([] { return focusedWorkspace() == "1"; }, 5s)) << focusedWorkspace();
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(123)));
    // Both windows end on desktop 1, as the next test expects to find sway (a window closed
    // on a desktop not shown was seen to leave sway placing the next window nowhere).
    EXPECT_TRUE(swaymsg(profiled.criteria() + " move to workspace 1"));
    // sway did it: nothing was typed, nothing failed.
    EXPECT_EQ(describe(keyboard.drain(200ms)), "{}");
    for (const auto& message : host.received())
        if (const auto* failure = message.as<EngineMessage::Error>())
            ADD_FAILURE() << failure->text;
}

// A SWAYSOCK that refuses: the engine starts, applies the global profile and keeps typing, and
// its desktop switch goes the keyboard's way, as without sway's socket.
TEST_F(EngineWithProfileUnderSwayTest, ASwaySocketThatRefusesBlocksNothing) {
    const std::string refusing = host.runtime().string() + "/sway-ipc.refusing.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, refusing.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    host.extraEnvironment[1] = "SWAYSOCK=" + refusing;

    Config config = sideClick(Action::keys({Chord{0x0B, Chord::control, "global"}}));
    config.profiles[profiledId] =
        Profile{"Profiled",
                {{ruleKey(3, Trigger::click), Action::keys({Chord{0x2D, Chord::control, "app"}})}}};
    config.profiles.at("*").rules[ruleKey(4, Trigger::click)] = Action::preset("Next desktop");
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_TRUE(profiled.focus());
    settle();
    keyboard.drain(0ms);
    click(BTN_SIDE);
    EXPECT_EQ(describe(keyboard.drain(500ms)), "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}");
    click(BTN_EXTRA);
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(124)));
    EXPECT_NE(describe(keyboard.drain(500ms)), "{}");
}

}  // namespace
}  // namespace vostrel::testing
