/*
 * Asks the desktop's file manager over D-Bus to show a file in its folder, sending the request
 * without reading the reply.
 */
#include "platform/desktop/dbus_file_manager.hpp"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QStringList>
#include <QUrl>

namespace vostrel {

DbusFileManager::DbusFileManager(QDBusConnection bus) : bus_(std::move(bus)) {}

void DbusFileManager::reveal(const std::string& path) {
    if (!bus_.isConnected()) return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(QString::fromStdString(path))
                            .toString(QUrl::FullyEncoded)}
         << QString();
    // Not waited for: the file manager answers when it has opened its window.
    bus_.asyncCall(call);
}

}  // namespace vostrel
