// The sway IPC tracker and the foreign-toplevel tracker against a real sway, headless.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "compositor.hpp"
#include "platform/wayland/foreign_toplevel_tracker.hpp"
#include "platform/wayland/sway_tracker.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::spinFor;
using testing::spinUntil;
using testing::SwaySession;

using testing::flower;
using testing::terminal;

// The name becomes the last part of the test's name. The factory takes the session as an argument
// because each test starts a sway of its own, which the table cannot know in advance.
struct Kind {
    const char* name;
    std::function<std::unique_ptr<FocusTracker>(const SwaySession&, AppIdResolver)> make;
};

const Kind kinds[] = {
    {"SwayIpc",
     [](const SwaySession& sway, AppIdResolver resolve) -> std::unique_ptr<FocusTracker> {
         return std::make_unique<SwayTracker>(sway.ipcSocket(), std::move(resolve));
     }},
    {"ForeignToplevel",
     [](const SwaySession& sway, AppIdResolver resolve) -> std::unique_ptr<FocusTracker> {
         return std::make_unique<ForeignToplevelTracker>(sway.display(), std::move(resolve));
     }},
};

// Googletest makes a new fixture for each test, so every test has its own sway and an empty seen_.
// A tracker made by track() calls back into the fixture and must not outlive it; the tests hold
// theirs in a local variable, which goes first.
class WlrootsTracker : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // Comes before sway is started, so a machine without these programs skips the test instead
        // of failing it. A skip in SetUp() also keeps the test body from running.
        for (const char* program : {"sway", "swaymsg", "weston-flower", "weston-terminal"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        ASSERT_TRUE(sway_.start()) << sway_.error();
    }

    std::unique_ptr<FocusTracker> track(AppIdResolver resolve = desktopEntryForAppId) {
        auto tracker = GetParam().make(sway_, std::move(resolve));
        // The callback holds the plain pointer, as the unique_ptr itself is handed to the caller
        // while the object stays where it is. It notes what frontmost() says at that moment, so
        // losing the front adds an entry too, "(none)".
        tracker->activated = [this, t = tracker.get()] {
            seen_.push_back(t->frontmost().value_or("(none)"));
        };
        // Started only after the callback is in place, so that no early report goes unrecorded.
        tracker->start();
        return tracker;
    }

    Child open(const std::vector<std::string>& argv) {
        Child child = sway_.client(argv);
        EXPECT_TRUE(child.running()) << argv[0];
        return child;
    }

    bool focus(const std::string& appId) {
        // For org.example.Window this sends [app_id="org.example.Window"] focus. Sway reads the
        // value as a regular expression, so its dots match any character. Tests also repeat the
        // call until it succeeds, to learn that a window is mapped.
        return sway_.command("[app_id=\"" + appId + "\"] focus");
    }

    bool seenCount(std::size_t count) {
        // Passes at count or more, counted since the fixture was made, as seen_ is never cleared.
        // A report too many shows only where a test compares the whole of seen_.
        return spinUntil([&] { return seen_.size() >= count; });
    }

    SwaySession sway_;
    std::vector<std::string> seen_;
};

TEST_P(WlrootsTracker, ReportsEachClientInTurnAsItTakesFocus) {
    auto tracker = track();
    spinFor(200ms);
    EXPECT_EQ(tracker->frontmost(), std::nullopt);
    EXPECT_EQ(tracker->problem(), "");

    Child a = open({"weston-flower"});
    // Each step waits for its report before the next, which fixes the order: two reports from
    // windows that take the focus as they open, two from focus commands.
    ASSERT_TRUE(seenCount(1));
    Child b = open({"weston-terminal"});
    ASSERT_TRUE(seenCount(2));
    ASSERT_TRUE(focus(flower));
    ASSERT_TRUE(seenCount(3));
    ASSERT_TRUE(focus(terminal));
    ASSERT_TRUE(seenCount(4));
    // The count above is met by the fourth report; this pause lets a fifth arrive, which the exact
    // comparison would then show.
    spinFor(100ms);

    // The flower's app id names no entry: the entry with its StartupWMClass stands for it.
    const std::vector<std::string> expected{"org.example.Flower", terminal, "org.example.Flower",
                                            terminal};
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(tracker->frontmost(), terminal);
}

TEST_P(WlrootsTracker, KnowsTheWindowInFrontAtStart) {
    Child a = open({"weston-flower"});
    Child b = open({"weston-terminal"});
    // Both are mapped once sway can focus each.
    ASSERT_TRUE(spinUntil([&] { return focus(terminal); }));
    // The window opened first is focused last, so a tracker that took the newest window for the
    // front would fail. The focus does not change after the tracker starts: it has to learn the
    // front from the state it finds.
    ASSERT_TRUE(spinUntil([&] { return focus(flower); }));
    auto tracker = track([](const std::string& id) { return id; });
    ASSERT_TRUE(spinUntil([&] { return tracker->frontmost() == flower; }));
}

TEST_P(WlrootsTracker, VostrelsOwnWindowLeavesTheApplicationInFront) {
    auto tracker = track([](const std::string& id) { return id; });
    Child a = open({"weston-flower"});
    ASSERT_TRUE(seenCount(1));
    // One window at a time: two mapping at once may come in either order, and the one mapped
    // last takes the focus at once.
    Child own = open({VOSTREL_WAYLAND_WINDOW, "local.vostrel.Vostrel"});
    // No report is expected for Vostrel's own window, so seen_ cannot tell when it is mapped; a
    // focus command that succeeds can.
    ASSERT_TRUE(spinUntil([&] { return focus("local.vostrel.Vostrel"); }));
    Child other = open({VOSTREL_WAYLAND_WINDOW, "org.example.Window"});
    ASSERT_TRUE(seenCount(2));
    ASSERT_TRUE(spinUntil([&] { return focus("local.vostrel.Vostrel"); }));
    // The front is still org.example.Window although Vostrel's window has the focus, so going to
    // the flower is a change and gives the third report.
    ASSERT_TRUE(focus(flower));
    ASSERT_TRUE(seenCount(3));
    ASSERT_TRUE(focus("local.vostrel.Vostrel"));
    spinFor(300ms);
    const std::vector<std::string> expected{flower, "org.example.Window", flower};
    EXPECT_EQ(seen_, expected);
    EXPECT_EQ(tracker->frontmost(), flower);
}

TEST_P(WlrootsTracker, TheCompositorEndingLeavesNoApplicationAndSaysWhy) {
    auto tracker = track([](const std::string& id) { return id; });
    Child a = open({"weston-flower"});
    ASSERT_TRUE(seenCount(1));
    sway_.stop();
    // The end of sway is itself reported: the callback runs with no frontmost application and adds
    // "(none)" as the second entry.
    ASSERT_TRUE(seenCount(2));
    EXPECT_EQ(tracker->frontmost(), std::nullopt);
    EXPECT_NE(tracker->problem(), "");
}

// Gives names such as Sway/WlrootsTracker.KnowsTheWindowInFrontAtStart/SwayIpc. Googletest takes
// only letters, digits and underscores in the last part, which binds the names in kinds.
INSTANTIATE_TEST_SUITE_P(Sway, WlrootsTracker, ::testing::ValuesIn(kinds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel::wayland

namespace vostrel::wayland {
namespace {

// Compositors without the protocol: the tracker says so at once and waits on nothing.
TEST(ForeignToplevelTracker, SaysSoWhereTheCompositorDoesNotOfferIt) {
    struct Case {
        const char* program;
        std::vector<std::string> arguments;
    };
    const Case cases[] = {
        {"weston",
         {"--backend=headless-backend.so", "--socket=no-toplevels", "--width=640", "--height=480",
          "--idle-time=0"}},
        {"mutter",
         {"--headless", "--wayland", "--no-x11", "--wayland-display=no-toplevels",
          "--virtual-monitor", "640x480"}},
    };
    for (const auto& c : cases) {
        if (!testing::installed(c.program)) {
            std::cout << c.program << " is not installed: skipped\n";
            // Goes on to the next compositor; GTEST_SKIP would leave the whole test.
            continue;
        }
        // A new folder each round, so both compositors can use the same socket name. It is
        // declared before the processes and so is destroyed after them.
        testing::RuntimeFolder runtime;
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const std::string bus = "unix:path=" + (runtime.path() / "bus").string();
        Child daemon, compositor;
        ASSERT_TRUE(daemon.start({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, {}));
        ASSERT_TRUE(testing::waitForSocket(runtime.path(), "bus"));
        ASSERT_TRUE(compositor.start(argv, {{"XDG_RUNTIME_DIR", runtime.path()},
                                            {"DBUS_SESSION_BUS_ADDRESS", bus},
                                            {"XDG_SESSION_TYPE", "wayland"},
                                            {"XDG_DATA_DIRS", "/usr/local/share:/usr/share"},
                                            {"WAYLAND_DISPLAY", ""},
                                            {"DISPLAY", ""}}));
        ASSERT_TRUE(testing::waitForSocket(runtime.path(), "no-toplevels", 10s)) << c.program;
        ForeignToplevelTracker tracker((runtime.path() / "no-toplevels").string(), {});
        tracker.start();
        EXPECT_TRUE(spinUntil([&] { return tracker.problem() != ""; })) << c.program;
        // The text has to name the protocol, so a tracker that failed for another reason, such as
        // no connection, does not pass.
        EXPECT_NE(tracker.problem().find("foreign toplevel"), std::string::npos)
            << tracker.problem();
        EXPECT_EQ(tracker.frontmost(), std::nullopt);
    }
}

}  // namespace
}  // namespace vostrel::wayland

namespace vostrel::wayland {
namespace {

// The window commands the desktop actions will use, on the window in front.
TEST(WlrootsCommands, ActOnTheWindowInFrontAndTheDesktops) {
    for (const char* program : {"sway", "swaymsg", "weston-flower", "weston-terminal"})
        if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
    SwaySession sway;
    ASSERT_TRUE(sway.start()) << sway.error();
    SwayTracker ipc(sway.ipcSocket(), [](const std::string& id) { return id; });
    ForeignToplevelTracker toplevels(sway.display(), [](const std::string& id) { return id; });
    ipc.start();
    toplevels.start();
    Child a = sway.client({"weston-flower"});
    Child b = sway.client({"weston-terminal"});
    for (const char* id : {flower, terminal})
        ASSERT_TRUE(
            spinUntil([&] { return sway.command("[app_id=\"" + std::string(id) + "\"] focus"); }));
    ASSERT_TRUE(spinUntil([&] { return toplevels.frontmost() == terminal; }));

    ASSERT_TRUE(toplevels.toggleFullScreenActive());
    EXPECT_TRUE(spinUntil([&] { return sway.fullScreen(terminal); }));
    ASSERT_TRUE(ipc.toggleFullScreenActive());
    EXPECT_TRUE(spinUntil([&] { return !sway.fullScreen(terminal); }));

    ASSERT_TRUE(ipc.minimiseActive());
    // Both trackers hear of the new front before a request goes to it: the toplevels' one acts
    // on the window it last heard was active.
    EXPECT_TRUE(spinUntil([&] { return ipc.frontmost() == flower; }));
    EXPECT_TRUE(spinUntil([&] { return toplevels.frontmost() == flower; }));
    ASSERT_TRUE(toplevels.closeActive());
    EXPECT_TRUE(spinUntil([&] { return !a.running(); }));
    // Brings back the terminal that was minimised above: it waits in sway's scratchpad, and the
    // flower is closed by now.
    ASSERT_TRUE(ipc.command("scratchpad show"));
    EXPECT_TRUE(spinUntil([&] { return ipc.frontmost() == terminal; }));
    ASSERT_TRUE(ipc.closeActive());
    EXPECT_TRUE(spinUntil([&] { return !b.running(); }));
    // Nothing is left in front to close.
    ASSERT_TRUE(spinUntil([&] { return !toplevels.frontmost(); }));
    EXPECT_FALSE(toplevels.closeActive());

    Child c = sway.client({"weston-flower"});
    ASSERT_TRUE(spinUntil([&] { return ipc.frontmost() == flower; }));
    ASSERT_TRUE(ipc.command("workspace 2"));
    Child d = sway.client({"weston-terminal"});
    ASSERT_TRUE(spinUntil([&] { return ipc.frontmost() == terminal; }));
    ASSERT_TRUE(ipc.previousDesktop());
    // Read at once, without spinning: the switch has to be done by the time previousDesktop()
    // returns.
    EXPECT_EQ(sway.focusedWorkspace(), "1");
    ASSERT_TRUE(ipc.nextDesktop());
    EXPECT_EQ(sway.focusedWorkspace(), "2");
    // Shows that command() passes on sway's refusal and does not merely report that the text was
    // sent.
    EXPECT_FALSE(ipc.command("no-such-command"));
}

}  // namespace
}  // namespace vostrel::wayland
