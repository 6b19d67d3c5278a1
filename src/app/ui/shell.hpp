#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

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

    // Shows the tray item, and from the event loop the settings window when there is no tray
    // to show it in or when setup is not done (a new user meets the walkthrough); the item
    // follows once a tray appears (a panel started after the program at login). Makes no view
    // otherwise: the panel is made when the item is first clicked.
    void start();
    [[nodiscard]] bool hasTray() const { return tray_ != nullptr; }

    // Tray.show: the settings window on `page` (already set), in front.
    void showSettings();
    // Opens the tray panel below or beside the tray item; refreshes first.
    void showPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showTray();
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
};

}  // namespace vostrel
