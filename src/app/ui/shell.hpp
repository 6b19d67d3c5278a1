#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <memory>
#include <optional>

#include "platform/scheduler.hpp"

class QQuickWindow;
class QSystemTrayIcon;

namespace vostrel {

class Controller;
class DesktopNotices;
class TrayWatch;
class Views;

// The program's frame: the tray item and its panel, the settings window brought forward on
// request, and the settings window at start where the desktop has no tray.
class Shell : public QObject {
    Q_OBJECT

public:
    // `notices`, when given, is told when the window closes with no tray to reach Vostrel by.
    Shell(Controller& controller, Views& views, DesktopNotices* notices = nullptr,
          QObject* parent = nullptr);
    ~Shell() override;

    // A start by the login item: the panel's tray may come up after the program.
    struct AtLogin {
        Scheduler* scheduler;
        // How long to wait for a tray or the top-bar indicator before showing the window.
        Duration wait;
    };

    // Shows the tray item, and from the event loop the settings window when there is no tray
    // to show it in or when setup is not done (a new user meets the walkthrough); the item
    // follows once a tray appears (a panel started after the program at login). Makes no view
    // otherwise: the panel is made when the item is first clicked. A start at login shows no
    // window until a tray or the top-bar indicator has come or the wait has ended.
    void start(std::optional<AtLogin> atLogin = std::nullopt);
    [[nodiscard]] bool hasTray() const { return tray_ != nullptr; }
    // Whether a start at login still waits for a way to show Vostrel.
    [[nodiscard]] bool waiting() const { return wait_.pending(); }

    // GNOME Shell's top-bar indicator, drawn by Vostrel's extension, came or went: it opens
    // the panel as the tray item does.
    void setIndicator(bool shown);

    // Tray.show: the settings window on `page` (already set), in front.
    void showSettings();
    // Opens the tray panel below or beside the tray item; refreshes first.
    void showPanel();
    // A click on the tray item or the indicator: opens the panel below `anchor` (the item's
    // place on the screen, when known), or closes it when it is open.
    void togglePanel(QRect anchor);

signals:
    // The tray item is shown: the top-bar indicator then stays away.
    void trayShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTray();
    // A tray or the indicator came while a start at login waited.
    void waitOver();
    // The tray panel, made on first use.
    QQuickWindow* trayPanel();
    void recolour();

    Controller& controller_;
    Views& views_;
    DesktopNotices* notices_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    std::unique_ptr<TrayWatch> trayWatch_;
    QPointer<QQuickWindow> panel_;
    // What the icon shows.
    bool paused_ = false;
    // Since the panel last went away.
    QElapsedTimer hidden_;
    bool indicator_ = false;
    // Where the indicator that was clicked last sits.
    QRect anchor_;
    // The wait of a start at login.
    Timer wait_;
};

}  // namespace vostrel
