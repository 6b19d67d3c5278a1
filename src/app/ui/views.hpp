#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace vostrel {

class AppBridge;
class Controller;

// The QML engine of the program with the `App` singleton attached, and the two top-level
// windows made from it: the settings window and the tray panel. Each is made on first use, and
// the engine with the first of them, so a start in the tray loads no QML.
// The program runs all day with the window closed, so the settings window is released when it
// closes (and made again when next shown); the small tray panel is kept.
class Views : public QObject {
    Q_OBJECT

public:
    explicit Views(Controller& controller, QObject* parent = nullptr);
    ~Views() override;

    [[nodiscard]] AppBridge& app() { return *app_; }

    // Null only when the view fails to load, which the build rules out; the errors then go to
    // the standard error output.
    [[nodiscard]] QQuickWindow* settingsWindow();
    [[nodiscard]] QQuickWindow* trayWindow();
    // Whether the settings window is on screen; never makes it.
    [[nodiscard]] bool settingsShown() const;

signals:
    // A settings window was made (again); it is released when it next goes off screen.
    void settingsCreated(QQuickWindow* window);
    // The settings window went off screen, just before it is released.
    void settingsClosed();

private:
    QQmlEngine& engine();
    QQuickWindow* load(const char* file);
    void release();

    std::unique_ptr<AppBridge> app_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickWindow> settings_;
    QPointer<QQuickWindow> tray_;
};

}  // namespace vostrel
