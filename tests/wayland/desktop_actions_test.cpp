// The executor's window and desktop commands through the sway IPC and foreign-toplevel
// adapters, against a real sway, headless: what sway then shows.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>

#include <functional>
#include <string>
#include <vector>

#include "compositor.hpp"
#include "desktop_rig.hpp"
#include "platform/wayland/foreign_toplevel_tracker.hpp"
#include "platform/wayland/sway_tracker.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::DesktopRig;
using testing::spinUntil;
using testing::SwaySession;

using testing::flower;
using testing::window;
const AppIdResolver asIs = [](const std::string& id) { return id; };

class DesktopActionsUnderSway : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"sway", "swaymsg", "weston-flower"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        ASSERT_TRUE(sway_.start()) << sway_.error();
    }

    bool focus(const std::string& appId) {
        return sway_.command("[app_id=\"" + appId + "\"] focus");
    }

    // The flower on desktop 1, the test window on desktop 2, each taking focus in turn and
    // reported so; desktop 2 and the window are in front.
    void twoClients(DesktopRig& rig) {
        flower_ = sway_.client({"weston-flower"});
        ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }));
        ASSERT_TRUE(sway_.command("workspace 2"));
        window_ = sway_.client({VOSTREL_WAYLAND_WINDOW, window});
        ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == window; }));
        ASSERT_TRUE(focus(flower));
        ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }));
        ASSERT_TRUE(focus(window));
        ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == window; }));
        // The foreign-toplevel protocol also tells the empty desktop 2 in between.
        std::erase(rig.seen, "(none)");
        const std::vector<std::string> expected{flower, window, flower, window};
        ASSERT_EQ(rig.seen, expected);
        ASSERT_EQ(sway_.focusedWorkspace(), "2");
    }

    SwaySession sway_;
    Child flower_, window_;
};

TEST_F(DesktopActionsUnderSway, TheIpcSwitchesDesktopsAndActsOnTheFocusedWindowOnly) {
    // The main program's workspace, which confirms each switch for its Space-change report.
    SwayTracker program(sway_.ipcSocket(), asIs);
    int changes = 0;
    program.setHandlers([&] { ++changes; }, [] {});
    program.start();
    DesktopRig rig(std::make_unique<SwayTracker>(sway_.ipcSocket(), asIs));
    ASSERT_NO_FATAL_FAILURE(twoClients(rig));
    // The set-up's own switches: to desktop 2, and with each focus to the other desktop.
    ASSERT_TRUE(spinUntil([&] { return changes == 3; }));

    rig.run("Previous desktop");
    EXPECT_EQ(sway_.focusedWorkspace(), "1");
    EXPECT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }));
    EXPECT_TRUE(spinUntil([&] { return changes == 4; }));
    rig.run("Next desktop");
    EXPECT_EQ(sway_.focusedWorkspace(), "2");
    EXPECT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == window; }));
    EXPECT_TRUE(spinUntil([&] { return changes == 5; }));
    // Each announced before it was asked, for the main program's Space-change report.
    EXPECT_EQ(rig.spaces, (std::vector<std::uint16_t>{123, 124}));

    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return sway_.fullScreen(window); }));
    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return !sway_.fullScreen(window); }));

    // The desktop itself focused, not a window: nothing on it is closed.
    ASSERT_TRUE(sway_.command("focus parent"));
    EXPECT_EQ(rig.refusal("Close window"), Executor::noCloseButton);
    EXPECT_TRUE(window_.running());

    ASSERT_TRUE(focus(window));
    rig.run("Close window");
    EXPECT_TRUE(spinUntil([&] { return !window_.running(); }));
    EXPECT_EQ(rig.refusal("Close window"), Executor::noCloseButton);
    EXPECT_TRUE(flower_.running());

    EXPECT_EQ(rig.refusal("Show desktop"), Executor::noKeyboardEvents);
    EXPECT_EQ(rig.refusal("Mission Control"), Executor::noMissionControl);
    EXPECT_EQ(rig.refusal("Application windows"), "This desktop has no window overview to show.");
    EXPECT_EQ(rig.elsewhere(), 0);
    EXPECT_EQ(changes, 5);
}

TEST_F(DesktopActionsUnderSway, ForeignToplevelRequestsActOnTheActiveWindowAndSwitchNoDesktop) {
    auto owned = std::make_unique<ForeignToplevelTracker>(sway_.display(), asIs);
    ForeignToplevelTracker& tracker = *owned;
    DesktopRig rig(std::move(owned));
    ASSERT_NO_FATAL_FAILURE(twoClients(rig));

    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return sway_.fullScreen(window); }));
    // The toggle goes by the state the compositor told the toplevel's handle last.
    EXPECT_TRUE(spinUntil([&] { return tracker.activeFullScreen(); }));
    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return !sway_.fullScreen(window); }));
    EXPECT_TRUE(spinUntil([&] { return !tracker.activeFullScreen(); }));
    rig.run("Close window");
    EXPECT_TRUE(spinUntil([&] { return !window_.running(); }));
    EXPECT_TRUE(spinUntil([&] { return !rig.tracker().frontmost(); }));
    EXPECT_EQ(rig.refusal("Close window"), Executor::noCloseButton);
    EXPECT_TRUE(flower_.running());

    EXPECT_EQ(rig.refusal("Previous desktop"), Executor::noDesktopShortcut);
    EXPECT_EQ(sway_.focusedWorkspace(), "2");
    EXPECT_EQ(rig.refusal("Show desktop"), Executor::noKeyboardEvents);
    EXPECT_EQ(rig.refusal("Mission Control"), Executor::noMissionControl);
    EXPECT_EQ(rig.elsewhere(), 0);
}

// An environment naming a sway socket that refuses: the engine's commands go the sink's and the
// close button's way at once, and the overview the one any client may ask for, as without an
// adapter; nothing waits.
TEST(DesktopActions, ASwaySocketThatRefusesLeavesTheCommandsToTheOtherWay) {
    testing::RuntimeFolder runtime;
    // A socket file nobody listens on any more: connecting is refused.
    const auto path = (runtime.path() / "sway-ipc.sock").string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    DesktopRig rig(std::make_unique<SwayTracker>(path, asIs));
    EXPECT_NE(rig.tracker().problem(), "");
    EXPECT_FALSE(rig.tracker().performsCommands());
    const auto begin = std::chrono::steady_clock::now();
    rig.run("Next desktop");
    rig.run("Close window");
    rig.run("Mission Control");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 500ms);
    EXPECT_EQ(rig.elsewhere(), 2);
}

}  // namespace
}  // namespace vostrel::wayland
