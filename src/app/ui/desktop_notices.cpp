/*
 * Decides whether a notice goes to the desktop or is left to the settings window. Messages posted
 * to WindowState and the emergency pause arrive as signals and end in tell, which sends nothing
 * while the window is shown. keptRunning skips that test, as it speaks of the window closing. Both
 * callbacks may be empty: no windowShown counts as a closed window, and no send drops the notice.
 */
#include "app/ui/desktop_notices.hpp"

#include <QCoreApplication>

#include <algorithm>

#include "app/controller/controller.hpp"

namespace vostrel {

DesktopNotices::DesktopNotices(Controller& controller, std::function<bool()> windowShown, Send send,
                               QObject* parent)
    : QObject(parent), windowShown_(std::move(windowShown)), send_(std::move(send)) {
    connect(&controller.window(), &WindowState::messagePosted, this, &DesktopNotices::tell);
    // With the window on screen the pause is said in its alert, not only by the switches.
    connect(&controller.settings(), &Settings::emergencyPaused, this, [this, &controller] {
        // setMessage posts the text, which also calls tell, but with the window shown tell returns
        // at once, so the pause is not said twice.
        if (windowShown_ && windowShown_())
            controller.window().setMessage(pausedText());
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

bool DesktopNotices::gnome(std::string_view currentDesktop) {
    // Compares whole entries, with case: "ubuntu:GNOME" yields "ubuntu" from 0 to 6, then "GNOME"
    // from 7 to 12 and a match. Without a further colon, min turns npos into the length, so the
    // next start lies past the end and the loop stops.
    for (std::size_t from = 0; from <= currentDesktop.size();) {
        const std::size_t to = std::min(currentDesktop.find(':', from), currentDesktop.size());
        if (currentDesktop.substr(from, to - from) == "GNOME") return true;
        from = to + 1;
    }
    return false;
}

QString DesktopNotices::keptRunningText(std::string_view currentDesktop) {
    if (gnome(currentDesktop))
        return QCoreApplication::translate(
            "DesktopNotices",
            "Vostrel keeps running and remapping. For its icon in the top bar, run "
            "“gnome-extensions enable vostrel-focus@local.vostrel”, then log out and in again; "
            "until then, start Vostrel again from the application menu to open its window.");
    return QCoreApplication::translate(
        "DesktopNotices",
        "Vostrel keeps running and remapping. Start Vostrel again from the application menu to "
        "open its window, or quit it there.");
}

void DesktopNotices::keptRunning(std::string_view currentDesktop) {
    if (send_) send_(QStringLiteral("Vostrel"), keptRunningText(currentDesktop));
}

void DesktopNotices::tell(const QString& body) {
    if (windowShown_ && windowShown_()) return;
    if (send_) send_(QStringLiteral("Vostrel"), body);
}

}  // namespace vostrel
