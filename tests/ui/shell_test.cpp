#include <QSignalSpy>
#include <QSystemTrayIcon>

#include "app/ui/shell.hpp"
#include "app/ui/window_dock_policy.hpp"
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
    EXPECT_TRUE(controller().showing());
}

TEST_F(ShellTest, ShowOpensTheWindowOnThePageAndHidesThePanel) {
    start();
    Shell shell(controller(), *views);
    QQuickWindow* tray = openTray();
    click(tray, "trayMappings");
    EXPECT_EQ(controller().page(), "Button Mappings");
    EXPECT_TRUE(views->settingsWindow()->isVisible());
    EXPECT_FALSE(tray->isVisible());

    // Closing the window keeps the program: showing it again brings back the same window.
    QQuickWindow* window = views->settingsWindow();
    window->close();
    settle(nullptr);
    EXPECT_FALSE(window->isVisible());
    click(openTray(), "traySettings");
    EXPECT_EQ(views->settingsWindow(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller().page(), "Mouse");
}

TEST_F(ShellTest, PanelShortcutsOpenSettingsAndQuit) {
    start();
    QQuickWindow* tray = openTray();
    QSignalSpy shown(&views->app(), &AppBridge::showRequested);
    QSignalSpy quit(&views->app(), &AppBridge::quitRequested);
    tray->requestActivate();
    settle(tray);
    QTest::keyClick(tray, Qt::Key_Comma, Qt::ControlModifier);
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
