#pragma once

#include <QDBusConnection>

#include "platform/file_manager.hpp"

namespace vostrel {

// Reveals files through the freedesktop file manager interface (org.freedesktop.FileManager1).
// Without a file manager on the bus nothing happens.
class DbusFileManager final : public FileManager {
public:
    explicit DbusFileManager(QDBusConnection bus = QDBusConnection::sessionBus());
    void reveal(const std::string& path) override;

private:
    QDBusConnection bus_;
};

}  // namespace vostrel
