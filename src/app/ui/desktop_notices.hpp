#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

namespace vostrel {

class Controller;

// What the user must learn while the settings window is closed: a failed action, the emergency
// pause, an engine that stopped. Each becomes a desktop notification at once; the message also
// stays for the window's alert, as it always did. With the window shown, the pause is said in
// its alert.
class DesktopNotices : public QObject {
    Q_OBJECT

public:
    using Send = std::function<void(const QString& summary, const QString& body)>;

    // `windowShown` tells whether the settings window is on screen (it then shows the alert
    // itself); `send` shows one notification.
    DesktopNotices(Controller& controller, std::function<bool()> windowShown, Send send,
                   QObject* parent = nullptr);

    // Said when the window closes while there is no tray to reach Vostrel by, in the words of
    // the desktop named by XDG_CURRENT_DESKTOP (colon-separated).
    void keptRunning(std::string_view currentDesktop = {});

    static QString pausedText();
    static QString keptRunningText(std::string_view currentDesktop = {});
    // Whether XDG_CURRENT_DESKTOP names GNOME.
    [[nodiscard]] static bool gnome(std::string_view currentDesktop);

private:
    void tell(const QString& body);

    std::function<bool()> windowShown_;
    Send send_;
};

}  // namespace vostrel
