#include "platform/desktop/dbus_notifications.hpp"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace vostrel {

DbusNotifications::DbusNotifications(QDBusConnection bus) : bus_(std::move(bus)) {}

void DbusNotifications::notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry names the sender, so the server shows Vostrel's icon and groups them.
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("local.vostrel.Vostrel")}};
    call << QStringLiteral("Vostrel") << 0u << QStringLiteral("local.vostrel.Vostrel") << summary
         << body << QStringList() << hints << -1;
    // Nothing waits for the answer; without a server the bus answers with an error, unread.
    (void)bus_.send(call);
}

}  // namespace vostrel
