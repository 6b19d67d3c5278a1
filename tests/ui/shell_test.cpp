#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/ui/desktop_notices.hpp"
#include "app/ui/shell.hpp"
#include "app/ui/window_dock_policy.hpp"
#include "manual_scheduler.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

class ShellTest : public ViewTest {};

TEST_F(ShellTest, WithoutATrayTheSettingsWindowOpensAtStart) {
    start();
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Shell shell(controller(), *views);
    shell.start();
    EXPECT_FALSE(shell.hasTray());
    QQuickWindow* window = views->settingsWindow();
    ASSERT_NE(window, nullptr);
    settle(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller().window().showing());
}

// Without a tray the window is the only way in: it offers the quit command, and closing it
// says that Vostrel keeps running and how to come back.
TEST_F(ShellTest, WithoutATrayTheWindowQuitsAndClosingSaysHowToComeBack) {
    start();
    QStringList told;
    // Locals are destroyed in reverse order, so told outlives the lambda that refers to it, and
    // notices outlives the shell that receives its address.
    DesktopNotices notices(
        controller(), [this] { return views->settingsShown(); },
        [&](const QString&, const QString& body) { told << body; });
    Shell shell(controller(), *views, &notices);
    shell.start();
    QQuickWindow* window = views->settingsWindow();
    settle(window);
    ASSERT_TRUE(window->isVisible());
    EXPECT_TRUE(shown(window, "noTrayBar"));
    QSignalSpy quit(&views->app(), &AppBridge::quitRequested);
    click(window, "windowQuit");
    EXPECT_EQ(quit.count(), 1);

    window->close();
    // Null, because closing may delete the window and settle() would otherwise use it.
    settle(nullptr);
    EXPECT_EQ(told, QStringList{DesktopNotices::keptRunningText()});
}

// A start by the login item shows nothing while it waits for a tray or GNOME's top-bar
// indicator, and the window only when none has come after the wait.
TEST_F(ShellTest, AStartAtLoginWaitsForAWayBackBeforeShowingTheWindow) {
    using namespace std::chrono_literals;
    struct Case {
        const char* name;
        bool setup;
        std::optional<Duration> indicatorAt;  // when the indicator comes, if it does
        Duration checkedAt;
        bool windowShown;
    };
    const std::vector<Case> cases{
        {"nothing comes, still waiting", true, std::nullopt, 14900ms, false},
        {"nothing comes, the wait is over", true, std::nullopt, 15s, true},
        {"the indicator comes", true, 3s, 60s, false},
        {"the indicator comes just in time", true, 14900ms, 60s, false},
        {"the wait ends before the indicator comes", true, 15100ms, 15050ms, true},
        {"a new user meets the walkthrough once the indicator is up", false, 3s, 3s, true},
        {"a new user, still waiting", false, 3s, 2900ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Config config = FakeProgram::setUp();
        config.setup = c.setup;
        start(config);
        {
            ManualScheduler clock;
            Shell shell(controller(), *views);
            shell.start(Shell::AtLogin{&clock, 15s});
            EXPECT_TRUE(shell.waiting());
            if (c.indicatorAt && *c.indicatorAt <= c.checkedAt) {
                clock.advance(*c.indicatorAt);
                shell.setIndicator(true);
                clock.advance(c.checkedAt - *c.indicatorAt);
            } else {
                clock.advance(c.checkedAt);
            }
            settle(nullptr);
            EXPECT_EQ(views->settingsShown(), c.windowShown);
            if (c.indicatorAt && *c.indicatorAt <= c.checkedAt) {
                EXPECT_FALSE(shell.waiting());
                EXPECT_TRUE(views->app().trayShown());
            }
        }
        TearDown();
    }
}

// With the indicator in GNOME's top bar the window needs no quit command of its own; without
// it, it says how to come back in the desktop's words.
TEST_F(ShellTest, TheWindowSaysHowToComeBackInTheDesktopsWords) {
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"GNOME", "gnome-extensions enable vostrel-focus@local.vostrel"},
        {"ubuntu:GNOME", "gnome-extensions enable vostrel-focus@local.vostrel"},
        {"KDE", "Start Vostrel again"},
        {"GNOME-Flashback", "Start Vostrel again"},
        {"", "Start Vostrel again"},
    };
    for (const auto& [desktop, words] : cases) {
        EXPECT_NE(AppBridge::noTrayText(desktop).toStdString().find(words), std::string::npos)
            << desktop;
        // And the notice when the window closes.
        EXPECT_NE(DesktopNotices::keptRunningText(desktop).toStdString().find(words),
                  std::string::npos)
            << desktop;
    }

    qputenv("XDG_CURRENT_DESKTOP", "GNOME");
    start();
    Shell shell(controller(), *views);
    shell.start();
    qunsetenv("XDG_CURRENT_DESKTOP");
    QQuickWindow* window = views->settingsWindow();
    settle(window);
    ASSERT_TRUE(shown(window, "noTrayBar"));
    EXPECT_EQ(text(window, "noTrayText"), AppBridge::noTrayText("GNOME").toStdString());
    shell.setIndicator(true);
    settle(window);
    EXPECT_FALSE(shown(window, "noTrayBar"));
    shell.setIndicator(false);
    settle(window);
    EXPECT_TRUE(shown(window, "noTrayBar"));
}

// A new user meets the walkthrough at once, also when the desktop has a tray.
TEST_F(ShellTest, WithSetupNotDoneTheWindowOpensOnTheWalkthrough) {
    Config config;
    config.setup = false;
    start(config);
    Shell shell(controller(), *views);
    shell.start();
    QQuickWindow* window = views->settingsWindow();
    settle(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(shown(window, "welcome"));
}

TEST_F(ShellTest, ShowOpensTheWindowOnThePageAndHidesThePanel) {
    start();
    Shell shell(controller(), *views);
    QQuickWindow* tray = openTray();
    click(tray, "trayMappings");
    EXPECT_EQ(controller().window().page(), "Button Mappings");
    EXPECT_TRUE(views->settingsWindow()->isVisible());
    EXPECT_FALSE(tray->isVisible());

    // Closing the window keeps the program but releases the window; showing it again makes
    // a new one, on the page asked for.
    QPointer<QQuickWindow> window = views->settingsWindow();
    window->close();
    settle(nullptr);
    EXPECT_TRUE(window.isNull()) << "the closed window was kept";
    EXPECT_FALSE(controller().window().showing());
    click(openTray(), "traySettings");
    QQuickWindow* again = views->settingsWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(controller().window().showing());
    EXPECT_EQ(controller().window().page(), "Mouse");
}

TEST_F(ShellTest, PanelShortcutsOpenSettingsAndQuit) {
    start();
    QQuickWindow* tray = openTray();
    QSignalSpy shown(&views->app(), &AppBridge::showRequested);
    QSignalSpy quit(&views->app(), &AppBridge::quitRequested);
    // Shortcuts need an active window, so activation is requested and settled before the key.
    tray->requestActivate();
    settle(tray);
    QTest::keyClick(tray, Qt::Key_Comma, Qt::ControlModifier);
    // Asserted, since front() on an empty spy would be invalid.
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.front().front().toString(), "Mouse");

    tray = openTray();
    tray->requestActivate();
    settle(tray);
    QTest::keyClick(tray, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(ShellTest, QuitButtonQuits) {
    start();
    QSignalSpy quit(&views->app(), &AppBridge::quitRequested);
    click(openTray(), "trayQuit");
    EXPECT_EQ(quit.count(), 1);
}

TEST_F(ShellTest, DockPolicyMakesTheWindowAToolWindowAndBack) {
    start();
    WindowDockPolicy dock;
    // Applied before the policy has a window, so the Tool flag expected below depends on
    // setWindow() using the earlier choice.
    dock.apply(false);
    QQuickWindow* window = openSettings();
    dock.setWindow(window);
    EXPECT_TRUE(window->flags().testFlag(Qt::Tool));
    EXPECT_TRUE(window->isVisible());
    dock.apply(true);
    EXPECT_FALSE(window->flags().testFlag(Qt::Tool));
    EXPECT_TRUE(window->isVisible());
}

}  // namespace
}  // namespace vostrel::testing
