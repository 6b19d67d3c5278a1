#include "app/ui/desktop_notices.hpp"

#include <QCoreApplication>

#include "app/controller/controller.hpp"

namespace vostrel {

DesktopNotices::DesktopNotices(Controller& controller, std::function<bool()> windowShown, Send send,
                               QObject* parent)
    : QObject(parent), windowShown_(std::move(windowShown)), send_(std::move(send)) {
    connect(&controller, &Controller::messagePosted, this, &DesktopNotices::tell);
    // With the window on screen the pause is said in its alert, not only by the switches.
    connect(&controller, &Controller::emergencyPaused, this, [this, &controller] {
        if (windowShown_ && windowShown_())
            controller.setMessage(pausedText());
        else
            tell(pausedText());
    });
}

QString DesktopNotices::pausedText() {
    return QCoreApplication::translate(
        "DesktopNotices",
        "Remapping paused by Ctrl+Alt+Shift+Super and a click. Switch it on again in the tray "
        "panel or the settings window.");
}

QString DesktopNotices::keptRunningText() {
    return QCoreApplication::translate(
        "DesktopNotices",
        "Vostrel keeps running and remapping. Start Vostrel again from the application menu to "
        "open its window, or quit it there.");
}

void DesktopNotices::keptRunning() {
    if (send_) send_(QStringLiteral("Vostrel"), keptRunningText());
}

void DesktopNotices::tell(const QString& body) {
    if (windowShown_ && windowShown_()) return;
    if (send_) send_(QStringLiteral("Vostrel"), body);
}

}  // namespace vostrel
