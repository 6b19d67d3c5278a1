/*
 * Checks which profile counts as active for the application in front, and which signals tell of
 * it. Each test sets the fake workspace's `front` or `why`, calls `sync()` by hand, then reads the
 * getters or a signal spy.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/controller/frontmost.hpp"
#include "app/controller/settings.hpp"
#include "app/controller/window_state.hpp"
#include "fake_ports.hpp"

namespace vostrel::testing {
namespace {

class FrontmostTest : public ::testing::Test, protected FakeControllerPorts {
protected:
    static Config withProfile() {
        Config config;
        config.profiles["org.mozilla.firefox"] = Profile{"Firefox", {}};
        return config;
    }

    // Built in this order, since `settings` takes `window` and `frontmost` takes `settings`.
    WindowState window;
    Settings settings{ports().settings, window, withProfile()};
    Frontmost frontmost{workspace, settings};
};

TEST_F(FrontmostTest, TheFrontApplicationsProfileIsActiveOnlyWhenItHasOne) {
    const struct {
        std::optional<std::string> front;
        const char* active;
    } cases[] = {{"org.mozilla.firefox", "org.mozilla.firefox"},
                 {"org.gnome.Terminal", "*"},
                 {std::nullopt, "*"},
                 {"", "*"}};
    // One `frontmost` goes through the rows in turn, so the second row also shows the active
    // profile falling back from Firefox's to "*".
    for (const auto& c : cases) {
        workspace.front = c.front;
        frontmost.sync();
        EXPECT_EQ(frontmost.active(), c.active) << c.front.value_or("none");
    }
}

TEST_F(FrontmostTest, ActiveAndProblemNotifyOnlyWhenTheyChange) {
    QSignalSpy active(&frontmost, &Frontmost::activeChanged);
    QSignalSpy problem(&frontmost, &Frontmost::problemChanged);
    workspace.front = "org.mozilla.firefox";
    frontmost.sync();
    // Nothing has changed since the look before, so the count stays at 1.
    frontmost.sync();
    workspace.why = "No window manager.";
    frontmost.sync();
    frontmost.sync();
    EXPECT_EQ(active.count(), 1);
    EXPECT_EQ(problem.count(), 1);
    EXPECT_EQ(frontmost.problem(), "No window manager.");
}

TEST_F(FrontmostTest, EachLookThatFindsAnApplicationNamesIt) {
    QSignalSpy seen(&frontmost, &Frontmost::seen);
    workspace.front = "wev";
    frontmost.sync();
    // Neither an empty name nor no name is announced, which leaves "wev" as the one entry.
    workspace.front = std::string();
    frontmost.sync();
    workspace.front = std::nullopt;
    frontmost.sync();
    ASSERT_EQ(seen.count(), 1);
    EXPECT_EQ(seen.at(0).at(0).value<std::string>(), "wev");
}

}  // namespace
}  // namespace vostrel::testing
