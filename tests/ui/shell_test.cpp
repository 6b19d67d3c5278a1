/*
 * Drives a Shell and the windows of the views with clicks and keys on a program built from fakes,
 * then checks window visibility, the controller's page and showing state, and signals of the
 * AppBridge. Each test calls start() before it touches controller() or views, which exist only
 * from then on. A Shell is a local of the test body, so it is gone before TearDown drops the views
 * it was given. Tests without a Shell look only at the bridge's signals or at window flags.
 */
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/ui/desktop_notices.hpp"
#include "app/ui/shell.hpp"
#include "app/ui/window_dock_policy.hpp"
#include "view_driver.hpp"

namespace vostrel::testing {
namespace {

class ShellTest : public ViewTest {};

TEST_F(ShellTest, WithoutATrayTheSettingsWindowOpensAtStart) {
    start();
    // The expectations below hold only where the platform offers no tray, so the test ends here on
    // any other.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    Shell shell(controller(), *views);
    shell.start();
    EXPECT_FALSE(shell.hasTray());
    QQuickWindow* window = views->settingsWindow();
    ASSERT_NE(window, nullptr);
    settle(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller().showing());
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
    // The shell is built but not started, so the settings window seen below comes from the click.
    Shell shell(controller(), *views);
    QQuickWindow* tray = openTray();
    click(tray, "trayMappings");
    EXPECT_EQ(controller().page(), "Button Mappings");
    EXPECT_TRUE(views->settingsWindow()->isVisible());
    EXPECT_FALSE(tray->isVisible());

    // Closing the window keeps the program but releases the window; showing it again makes
    // a new one, on the page asked for.
    QPointer<QQuickWindow> window = views->settingsWindow();
    window->close();
    // Sends the deferred deletes, after which the QPointer reads null if the window was deleted.
    settle(nullptr);
    EXPECT_TRUE(window.isNull()) << "the closed window was kept";
    EXPECT_FALSE(controller().showing());
    click(openTray(), "traySettings");
    QQuickWindow* again = views->settingsWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(controller().showing());
    // The page was last "Button Mappings", so a window that merely kept the old page would fail
    // here.
    EXPECT_EQ(controller().page(), "Mouse");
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
