/*
 * Checks application identification, activation and desktop tracking, close requests and input
 * trust, nearly all of it against the live X display that session_ names. SetUp gives each fixture
 * test its own DesktopWatch, and the desktop, accessibility and trust objects under test are built
 * on it. TestWindow clients, each with its own connection, play the applications. Handler calls
 * arrive while Qt's event loop runs, so the tests turn it through spinUntil before they look at
 * their counters.
 */
#include "platform/x11/x11_workspace.hpp"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/session/desktop_for_session.hpp"
#include "platform/wayland/sway_tracker.hpp"
#include "test_window.hpp"
#include "x11_session_test.hpp"

namespace vostrel::x11 {
namespace {

using namespace std::chrono_literals;
using testing::TestWindow;

// Runs the Qt event loop until the condition holds or the time is up.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5000ms) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        // The condition is tested before the deadline, so one that already holds succeeds whatever
        // the timeout.
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        // WaitForMoreEvents blocks until something happens; the timer ends each turn after about
        // 20 ms, so the condition and the deadline are looked at again even when no event comes.
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

TEST(ApplicationId, FollowsThePropertiesInOrder) {
    // Matches on either string and is case-sensitive, so "listed" with "Whatever" still resolves,
    // while "xterm" with "XTerm" finds nothing and falls through to the class name.
    auto lookup = [](const std::string& instance,
                     const std::string& name) -> std::optional<std::string> {
        if (name == "Listed" || instance == "listed") return "org.example.Listed";
        return std::nullopt;
    };
    struct Case {
        WindowIdentity window;
        std::optional<std::string> id;
    };
    // The rows take away the stronger sources one by one. With all four present the first wins;
    // without it the desktop file name does, cut down to its stem, so
    // "/usr/share/applications/kate.desktop" gives "kate". Next comes the lookup, then the bare
    // class. An instance name alone yields no id.
    const Case cases[] = {
        {{"org.gnome.Nautilus", "org.kde.dolphin.desktop", "listed", "Listed"},
         "org.gnome.Nautilus"},
        {{std::nullopt, "org.kde.dolphin.desktop", "listed", "Listed"}, "org.kde.dolphin"},
        {{std::nullopt, "/usr/share/applications/kate.desktop", "", ""}, "kate"},
        {{std::nullopt, std::nullopt, "listed", "Whatever"}, "org.example.Listed"},
        {{std::nullopt, std::nullopt, "xterm", "XTerm"}, "XTerm"},
        {{std::nullopt, std::nullopt, "only-instance", ""}, std::nullopt},
        {{std::nullopt, std::nullopt, "", ""}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationId(c.window, lookup), c.id) << c.window.className;
}

class WorkspaceTest : public testing::X11SessionTest {
protected:
    void SetUp() override {
        ASSERT_NE(session_, nullptr);
        std::string error;
        watch_ = DesktopWatch::open(session_->display(), error);
        // A fatal failure in SetUp keeps the test body from running, which is why the tests use
        // watch_ without checking it.
        ASSERT_TRUE(watch_) << error;
    }

    std::unique_ptr<TestWindow> window(TestWindow::Options options) {
        auto window = std::make_unique<TestWindow>();
        std::string error;
        // ASSERT_TRUE needs a function returning void, so a failed open is only recorded here and
        // the caller still gets a non-null window.
        EXPECT_TRUE(window->open(session_->display(), std::move(options), error)) << error;
        return window;
    }

    std::unique_ptr<DesktopWatch> watch_;
};

TEST_F(WorkspaceTest, FrontmostIdentifierOfTheActiveWindow) {
    struct Case {
        TestWindow::Options options;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {{"editor", "Editor", "org.example.Editor", true}, "org.example.Editor"},
        {{"fixture", "FixtureClass", std::nullopt, true}, "org.example.Fixture"},
        {{"x", "FixtureName", std::nullopt, true}, "fixturename"},
        {{"unlisted", "Unlisted", std::nullopt, true}, "Unlisted"},
    };
    for (const auto& c : cases) {
        // Scoped to one pass, so each window is gone before the next one opens. No spinUntil is
        // needed because open() returns only once the window is active.
        auto w = window(c.options);
        EXPECT_EQ(watch_->frontmost(), c.id) << c.options.className;
    }
}

// Opening the tray panel or the settings window makes them active; the profile in effect must
// stay the one of the application the user came from.
TEST_F(WorkspaceTest, VostrelsOwnWindowsNeverCountAsFrontmost) {
    X11Desktop workspace(*watch_);
    int activations = 0;
    workspace.setHandlers({}, [&] { ++activations; });
    workspace.start();
    auto editor = window({"editor", "Editor", "org.example.Editor", true});
    ASSERT_TRUE(spinUntil([&] { return activations >= 1; }));
    // A condition that never holds makes this a plain 200 ms of event handling. Late activations
    // from the editor land before the baseline is taken, instead of being counted against the
    // windows below.
    spinUntil([] { return false; }, 200ms);
    const int before = activations;
    // As Qt names the main program's windows, installed or not; each stays open, so the
    // window manager gives the editor nothing back in between.
    std::vector<std::unique_ptr<TestWindow>> own;
    // The first is recognisable by its class, the second only by its application id, so both ways
    // of identifying a window are covered.
    for (auto options : {TestWindow::Options{"Vostrel", "Vostrel", std::nullopt, true},
                         TestWindow::Options{"panel", "Panel", "local.vostrel.Vostrel", true}}) {
        own.push_back(window(options));
        spinUntil([] { return false; }, 200ms);
        EXPECT_EQ(workspace.frontmost(), "org.example.Editor") << options.className;
    }
    // An unchanged frontmost() is not enough: the activation handler must not have run either.
    EXPECT_EQ(activations, before);
}

TEST_F(WorkspaceTest, TellsOfEachActivationAndDesktopChange) {
    X11Desktop workspace(*watch_);
    int activations = 0, spaces = 0;
    workspace.setHandlers([&] { ++spaces; }, [&] { ++activations; });
    workspace.start();
    auto first = window({"first", "First", std::nullopt, true});
    ASSERT_TRUE(spinUntil([&] { return activations >= 1; }));
    EXPECT_EQ(workspace.frontmost(), "First");
    auto second = window({"second", "Second", std::nullopt, true});
    ASSERT_TRUE(spinUntil([&] { return activations >= 2; }));
    EXPECT_EQ(workspace.frontmost(), "Second");

    std::string error;
    // The desktop is switched from a separate connection, so the watch has to notice a change made
    // by another client.
    auto display = Display::open(session_->display(), error);
    ASSERT_TRUE(display);
    Ewmh ewmh(*display);
    ASSERT_TRUE(ewmh.stepDesktop(+1));
    EXPECT_TRUE(spinUntil([&] { return spaces >= 1; }));
    // Steps back only after the first change was reported, so the two cannot merge into one, and
    // leaves the session on the desktop it started from.
    ASSERT_TRUE(ewmh.stepDesktop(-1));
    EXPECT_TRUE(spinUntil([&] { return spaces >= 2; }));
    workspace.stop();
}

// An X11 session's one desktop is the window manager's; a Wayland session's is its compositor's
// own, though XWayland's display is there too.
TEST_F(WorkspaceTest, TheSessionsDesktopIsTheWindowManagersOnlyOnX11) {
    auto desktop = session::desktopForSession({.sessionType = "x11"}, watch_.get());
    ASSERT_TRUE(dynamic_cast<X11Desktop*>(desktop.get()));
    auto w = window({"editor", "Editor", "org.example.Editor", true});
    EXPECT_TRUE(spinUntil([&] { return desktop->frontmost() == "org.example.Editor"; }));
    EXPECT_EQ(desktop->problem(), "");
    EXPECT_FALSE(desktop->performsCommands());
    // The same X watch is passed again, so its presence must not decide the choice.
    const wayland::SessionEnvironment sway{.waylandDisplay = "wayland-1", .swaySocket = "/s"};
    EXPECT_TRUE(
        dynamic_cast<wayland::SwayTracker*>(session::desktopForSession(sway, watch_.get()).get()));
}

TEST_F(WorkspaceTest, CloseRequestReachesTheActiveWindow) {
    X11Accessibility accessibility(watch_.get());
    auto w = window({});
    ASSERT_TRUE(accessibility.closeFocusedWindow());
    EXPECT_TRUE(w->waitFor(
        [](const TestWindow::Event& e) { return e.kind == TestWindow::Event::Kind::closeRequest; },
        5000ms));
    // Without a watch the call must report failure rather than dereference null.
    X11Accessibility none(nullptr);
    EXPECT_FALSE(none.closeFocusedWindow());
}

TEST_F(WorkspaceTest, ActiveWindowThatIsGoneIsNotClosed) {
    std::string error;
    auto display = Display::open(session_->display(), error);
    ASSERT_TRUE(display) << error;
    Ewmh ewmh(*display);
    auto w = window({});
    // Copied now, since the id is needed after the TestWindow is destroyed.
    const xcb_window_t gone = w->id();
    w.reset();  // its connection closes and the server destroys the window
    auto* c = display->connection();
    ASSERT_TRUE(spinUntil([&] {
        // Asking for a destroyed window's attributes gives an error and hence a null reply, which
        // is the sign that the server has finished.
        Reply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, gone), nullptr));
        return !attributes;
    }));
    // openbox leaves the property naming it when no other window takes the focus; it is set
    // here so the test does not depend on that.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, display->root(), ewmh.activeWindowAtom(),
                        XCB_ATOM_WINDOW, 32, 1, &gone);
    // xcb buffers requests. Unflushed, the change could stay on this connection while the next
    // line polls through the watch's own.
    display->flush();
    ASSERT_TRUE(spinUntil([&] { return watch_->ewmh().activeWindow() == gone; }));

    X11Accessibility accessibility(watch_.get());
    EXPECT_FALSE(accessibility.closeFocusedWindow());
    // The stale id may cost an X error, but neither connection may be lost over it.
    EXPECT_FALSE(display->broken());
    EXPECT_FALSE(watch_->display().broken());
}

TEST_F(WorkspaceTest, TrustedOnAReachableDisplayWithXTestAndXInput) {
    X11InputTrust trust(watch_.get());
    EXPECT_TRUE(trust.trusted());
    X11InputTrust nothing(nullptr);
    EXPECT_FALSE(nothing.trusted());
    std::string error;
    // A display that cannot be opened must give a null watch and also fill in the error text.
    EXPECT_FALSE(DesktopWatch::open(":987", error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vostrel::x11
