// The foreign-toplevel tracker and its window commands against a real labwc, headless. What
// labwc then shows is read with wlrctl, a client of the protocol of its own.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "compositor.hpp"
#include "desktop_rig.hpp"
#include "platform/wayland/foreign_toplevel_tracker.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

using namespace std::chrono_literals;
using testing::Child;
using testing::DesktopRig;
using testing::spinUntil;

using testing::flower;
using testing::terminal;

// Brings up a private labwc for each test. SetUp() fills display_, and the tracker, client() and
// shows() all use it to reach that same compositor. runtime_ is declared before labwc_, so it is
// destroyed after it, while the process still has its folder.
class LabwcTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* program : {"labwc", "wlrctl", "weston-flower", "weston-terminal"})
            if (!testing::installed(program)) GTEST_SKIP() << program << " is not installed";
        // An empty configuration folder: labwc's own defaults, not this machine's.
        const auto config = runtime_.path() / "config";
        std::filesystem::create_directory(config);
        // The headless backend and the pixman software renderer need neither a screen nor a
        // graphics card, and WLR_LIBINPUT_NO_DEVICES lets labwc start where there is no input
        // device.
        ASSERT_TRUE(labwc_.start({"labwc", "-C", config.string()},
                                 {{"XDG_RUNTIME_DIR", runtime_.path()},
                                  {"WLR_BACKENDS", "headless"},
                                  {"WLR_RENDERER", "pixman"},
                                  {"WLR_LIBINPUT_NO_DEVICES", "1"},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"DISPLAY", ""}},
                                 true, (runtime_.path() / "labwc.log").string()));
        // labwc picks the socket's number itself, so the socket is found by its prefix and the
        // result kept for everything that connects later.
        auto socket = testing::waitForSocket(runtime_.path(), "wayland-");
        ASSERT_TRUE(socket) << "labwc did not open its socket";
        display_ = socket->string();
    }

    void TearDown() override {
        if (HasFailure()) {
            // Only the first 40 lines are printed, so a long log shows its start and not its end.
            std::ifstream log(runtime_.path() / "labwc.log");
            std::string line;
            for (int i = 0; i < 40 && std::getline(log, line); ++i) std::cerr << line << "\n";
        }
    }

    Child client(const std::string& program) {
        Child child;
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed start therefore still hands a Child back to the test.
        EXPECT_TRUE(child.start({program}, {{"XDG_RUNTIME_DIR", runtime_.path()},
                                            {"WAYLAND_DISPLAY", display_},
                                            {"DISPLAY", ""}}));
        return child;
    }

    // Whether labwc has a toplevel of that app id, in that state (active, fullscreen,
    // minimized) or its opposite (-active, ...) when one is given.
    bool shows(const std::string& appId, const std::string& state = {}) {
        // With the state "-fullscreen" the arguments end in "state:-fullscreen"; without a state,
        // the app id alone is searched for.
        std::vector<std::string> argv{"wlrctl", "toplevel", "find", "app_id:" + appId};
        if (!state.empty()) argv.push_back("state:" + state);
        return testing::output(argv, {{"XDG_RUNTIME_DIR", runtime_.path()},
                                      {"WAYLAND_DISPLAY", display_}})
            .has_value();
    }

    testing::RuntimeFolder runtime_;
    Child labwc_;
    std::string display_;
};

TEST_F(LabwcTest, ReportsTheWindowInFrontAndActsOnIt) {
    // Ids pass through unchanged, so frontmost() gives the app id as labwc sends it, comparable
    // with flower and terminal.
    DesktopRig rig(std::make_unique<ForeignToplevelTracker>(
        display_, [](const std::string& id) { return id; }));
    EXPECT_EQ(rig.tracker().problem(), "");
    Child a = client("weston-flower");
    // The flower must be in front before the terminal starts. That fixes the order of the two
    // windows, which the step after "Minimize" relies on.
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }))
        << rig.tracker().problem();
    Child b = client("weston-terminal");
    ASSERT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == terminal; }));
    ASSERT_TRUE(shows(terminal, "active"));

    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return shows(terminal, "fullscreen"); }));
    // shows() proves only what labwc told wlrctl. This keeps the Qt loop running so that the
    // tracker's own connection can hear of the change before the same command is sent again.
    testing::spinFor(300ms);
    rig.run("Toggle full screen");
    EXPECT_TRUE(spinUntil([&] { return shows(terminal, "-fullscreen"); }));

    // Minimised, the terminal gives the front back to the flower.
    rig.run("Minimize");
    EXPECT_TRUE(spinUntil([&] { return shows(terminal, "minimized"); }));
    // "Close window" acts on the window in front, so the tracker must name the flower first.
    EXPECT_TRUE(spinUntil([&] { return rig.tracker().frontmost() == flower; }));
    EXPECT_TRUE(spinUntil([&] { return shows(flower, "active"); }));
    rig.run("Close window");
    // The flower's process ends and the terminal's does not, which shows that the close reached
    // the right window.
    EXPECT_TRUE(spinUntil([&] { return !a.running(); }));
    EXPECT_TRUE(b.running());

    // Nothing the protocol cannot do goes anywhere else.
    EXPECT_EQ(rig.refusal("Previous desktop"), Executor::noDesktopShortcut);
    EXPECT_EQ(rig.refusal("Mission Control"), Executor::noMissionControl);
    EXPECT_EQ(rig.elsewhere(), 0);
}

TEST_F(LabwcTest, ItsEndLeavesNoApplicationAndAReason) {
    ForeignToplevelTracker tracker(display_, [](const std::string& id) { return id; });
    std::vector<std::string> seen;
    // Set before start(), so that the first report is not missed. An empty frontmost() is recorded
    // as "(none)", which makes the loss of the application an entry of its own.
    tracker.activated = [&] { seen.push_back(tracker.frontmost().value_or("(none)")); };
    tracker.start();
    Child a = client("weston-flower");
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 1; })) << tracker.problem();
    labwc_.stop();
    ASSERT_TRUE(spinUntil([&] { return seen.size() >= 2; }));
    // The whole list is compared, so a repeated notice for the flower or a second "(none)" seen by
    // then fails too.
    EXPECT_EQ(seen, (std::vector<std::string>{flower, "(none)"}));
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
    EXPECT_NE(tracker.problem(), "");
}

}  // namespace
}  // namespace vostrel::wayland
