/*
 * Checks which focus tracker a session's environment leads to and what a tracker reports, with no
 * compositor running. SessionEnvironment values are built by hand and given to focusSourceOf(),
 * makeFocusTracker() and desktopForSession(), and the source or the class that comes back is
 * compared. Trackers are also started against places where nothing answers. The last tests feed
 * reports straight into FocusTracker and look up app ids among the desktop entries that main.cpp
 * writes before any test runs, so they depend on that main().
 */
#include "platform/wayland/session.hpp"

#include <gtest/gtest.h>

#include "platform/session/desktop_for_session.hpp"

#include "platform/wayland/focus_tracker.hpp"
#include "platform/wayland/foreign_toplevel_tracker.hpp"
#include "platform/wayland/gnome_tracker.hpp"
#include "platform/wayland/hyprland_tracker.hpp"
#include "platform/wayland/kwin_tracker.hpp"
#include "platform/wayland/sway_tracker.hpp"
#include "spin.hpp"

namespace vostrel::wayland {
namespace {

// A desktop's name alone does not make a session a Wayland one: "GNOME" with nothing else gives
// x11, while "ubuntu:GNOME" with the session type "wayland" gives gnomeShell even without a
// display name.
TEST(FocusSource, IsChosenFromTheSession) {
    struct Case {
        SessionEnvironment session;
        FocusSource source;
    };
    // Sway and Hyprland are recognised by their socket or signature, not by name: currentDesktop
    // "sway" without swaySocket falls to foreignToplevel. KDE is taken from its name or its
    // session version, and GNOME also as one entry of a colon-separated list.
    const Case cases[] = {
        {{}, FocusSource::x11},
        {{.currentDesktop = "GNOME"}, FocusSource::x11},
        {{.sessionType = "x11", .currentDesktop = "KDE", .kdeSessionVersion = "5"},
         FocusSource::x11},
        {{.waylandDisplay = "wayland-1", .swaySocket = "/run/sway.sock"}, FocusSource::sway},
        {{.waylandDisplay = "wayland-1", .currentDesktop = "sway"}, FocusSource::foreignToplevel},
        {{.waylandDisplay = "wayland-1", .hyprlandSignature = "abc"}, FocusSource::hyprland},
        {{.waylandDisplay = "wayland-0", .currentDesktop = "KDE"}, FocusSource::kwin},
        {{.waylandDisplay = "wayland-0", .kdeSessionVersion = "6"}, FocusSource::kwin},
        {{.sessionType = "wayland", .currentDesktop = "ubuntu:GNOME"}, FocusSource::gnomeShell},
        {{.waylandDisplay = "wayland-0", .currentDesktop = "GNOME-Classic:GNOME"},
         FocusSource::gnomeShell},
        {{.waylandDisplay = "wayland-0", .currentDesktop = "COSMIC"}, FocusSource::foreignToplevel},
        {{.waylandDisplay = "wayland-0", .currentDesktop = "Hyprland"},
         FocusSource::foreignToplevel},
        {{.waylandDisplay = "wayland-0"}, FocusSource::foreignToplevel},
    };
    for (const auto& c : cases)
        EXPECT_EQ(focusSourceOf(c.session), c.source)
            << c.session.waylandDisplay << " " << c.session.currentDesktop;
}

// Every tracker the session can name keeps working without a frontmost application when
// what it talks to is not there, and says why.
TEST(FocusSource, AnAbsentDesktopLeavesNoApplicationAndAReason) {
    // One session for each Wayland source, in the order sway, hyprland, foreignToplevel, kwin,
    // gnomeShell. For the last two, main.cpp has pointed the session bus address at a path in its
    // own temporary folder.
    const SessionEnvironment sessions[] = {
        {.waylandDisplay = "wayland-1", .swaySocket = "/nonexistent/sway.sock"},
        {.waylandDisplay = "wayland-1",
         .hyprlandSignature = "nothing",
         .runtimeDir = "/nonexistent"},
        {.waylandDisplay = "/nonexistent/wayland-9", .currentDesktop = "COSMIC"},
        // The session bus is gone: the KWin script and the GNOME extension cannot report.
        {.waylandDisplay = "wayland-0", .currentDesktop = "KDE", .runtimeDir = "/tmp"},
        {.waylandDisplay = "wayland-0", .currentDesktop = "GNOME"},
    };
    for (const auto& session : sessions) {
        auto tracker = makeFocusTracker(session, {});
        ASSERT_TRUE(tracker);
        tracker->start();
        // Gives failures that arrive through the event loop time to be noticed before the state is
        // read.
        testing::spinFor(std::chrono::milliseconds(50));
        EXPECT_EQ(tracker->frontmost(), std::nullopt);
        EXPECT_NE(tracker->problem(), "") << session.currentDesktop;
        tracker->stop();
    }
    // An empty session has the source x11, for which there is no focus tracker, so a caller must
    // expect null here.
    EXPECT_EQ(makeFocusTracker({}, {}), nullptr);
}

// No tracker is started here, so short made-up values are enough to steer the choice.
TEST(FocusSource, EachSourceGetsItsOwnTracker) {
    const SessionEnvironment sway{.waylandDisplay = "w", .swaySocket = "/s"};
    const SessionEnvironment hyprland{.waylandDisplay = "w", .hyprlandSignature = "h"};
    const SessionEnvironment kde{.waylandDisplay = "w", .currentDesktop = "KDE"};
    const SessionEnvironment gnome{.waylandDisplay = "w", .currentDesktop = "GNOME"};
    const SessionEnvironment other{.waylandDisplay = "w", .currentDesktop = "COSMIC"};
    // The temporary owner lives until the whole expression ends, so the pointer is tested while
    // its tracker still exists. A null result and a tracker of another class both fail the cast.
    EXPECT_TRUE(dynamic_cast<SwayTracker*>(makeFocusTracker(sway, {}).get()));
    EXPECT_TRUE(dynamic_cast<HyprlandTracker*>(makeFocusTracker(hyprland, {}).get()));
    EXPECT_TRUE(dynamic_cast<KWinTracker*>(makeFocusTracker(kde, {}).get()));
    EXPECT_TRUE(dynamic_cast<GnomeTracker*>(makeFocusTracker(gnome, {}).get()));
    EXPECT_TRUE(dynamic_cast<ForeignToplevelTracker*>(makeFocusTracker(other, {}).get()));
}

// The session's one desktop: a Wayland session's tracker, whatever X display it also has.
TEST(DesktopForSession, AWaylandSessionGetsItsTrackerAsItsDesktop) {
    const SessionEnvironment sway{.waylandDisplay = "w", .swaySocket = "/s"};
    const SessionEnvironment gnome{.waylandDisplay = "w", .currentDesktop = "GNOME"};
    // The cast also shows that the tracker itself is handed back, not an object wrapped around it.
    EXPECT_TRUE(dynamic_cast<SwayTracker*>(session::desktopForSession(sway, nullptr).get()));
    EXPECT_TRUE(dynamic_cast<GnomeTracker*>(session::desktopForSession(gnome, nullptr).get()));
}

// Neither an X display nor a Wayland desktop: no application in front, a reason the main
// program shows, no command of its own, and nothing to report.
TEST(DesktopForSession, WithoutAnyDesktopThereIsNoFrontmostApplicationAndAReason) {
    // Unlike makeFocusTracker(), which gives null for the same empty session, this returns an
    // object that can be started and asked.
    auto desktop = session::desktopForSession({}, nullptr);
    ASSERT_TRUE(desktop);
    int reports = 0;
    // Both handlers raise the same counter, so a single check for zero covers them both.
    desktop->setHandlers([&] { ++reports; }, [&] { ++reports; });
    desktop->start();
    testing::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(desktop->frontmost(), std::nullopt);
    EXPECT_EQ(desktop->problem(), "Neither an X display nor a Wayland desktop could be reached.");
    EXPECT_FALSE(desktop->performsCommands());
    EXPECT_EQ(reports, 0);
    desktop->stop();
}

// Makes report() public so that a test can play the part of the desktop. Starting and stopping do
// nothing, as there is no source to connect to.
class Reporting final : public FocusTracker {
public:
    using FocusTracker::FocusTracker;
    using FocusTracker::report;
    void start() override {}
    void stop() override {}
};

TEST(FocusTracker, TellsChangesOnlyAndSkipsVostrelsOwnWindows) {
    // "Vostrel" becomes the program's own id only through this resolver, while
    // "local.vostrel.Vostrel" passes through as it is. The loop below thus tries both ways of
    // meeting an own window.
    Reporting tracker(
        [](const std::string& id) { return id == "Vostrel" ? std::string(ownApplicationId) : id; });
    int notices = 0;
    tracker.activated = [&] { ++notices; };
    tracker.report("org.example.A");
    tracker.report("org.example.A");
    EXPECT_EQ(notices, 1);
    for (const char* own : {"local.vostrel.Vostrel", "Vostrel"}) tracker.report(own);
    EXPECT_EQ(notices, 1);
    // An own window leaves the earlier application in place instead of clearing it.
    EXPECT_EQ(tracker.frontmost(), "org.example.A");
    // An empty id counts as no application: going from A to none is a change and brings the second
    // notice. The std::nullopt that follows means the same state, so the count stays at 2.
    tracker.report("");
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(tracker.frontmost(), std::nullopt);
    tracker.report(std::nullopt);
    EXPECT_EQ(notices, 2);
}

TEST(DesktopEntryForAppId, MatchesAsWindowClassesAre) {
    // Fixtures from main.cpp.
    EXPECT_EQ(desktopEntryForAppId("org.example.Window"), "org.example.Window");
    EXPECT_EQ(desktopEntryForAppId("org.example.Window.desktop"), "org.example.Window");
    // Found through the StartupWMClass of the Flower entry, since no entry file bears this name.
    EXPECT_EQ(desktopEntryForAppId("org.freedesktop.weston.flower"), "org.example.Flower");
    EXPECT_EQ(desktopEntryForAppId("ORG.EXAMPLE.WINDOW"), "org.example.Window");
    // An id without an entry comes back unchanged, so a non-empty result does not prove that an
    // entry exists.
    EXPECT_EQ(desktopEntryForAppId("unknown-app"), "unknown-app");
    EXPECT_EQ(desktopEntryForAppId(""), "");
}

}  // namespace
}  // namespace vostrel::wayland
