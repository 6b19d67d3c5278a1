#pragma once

#include <QDBusConnection>
#include <QString>

namespace vostrel {

// Desktop notifications through org.freedesktop.Notifications on the session bus. Sending
// never waits and never fails loudly: without a notification server nothing is shown.
class DbusNotifications {
public:
    explicit DbusNotifications(QDBusConnection bus = QDBusConnection::sessionBus());

    void notify(const QString& summary, const QString& body);

private:
    QDBusConnection bus_;
};

}  // namespace vostrel
