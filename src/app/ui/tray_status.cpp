#include "app/ui/tray_status.hpp"

namespace vostrel {

QString trayStatus(const Config& config, Controller::AccessState access, bool detecting,
                   const QString& active) {
    if (!config.setup) return QStringLiteral("Setup incomplete");
    if (access != Controller::AccessState::active) return Controller::screenText(access);
    if (detecting) return QStringLiteral("Detecting buttons");
    if (!config.enabled) return QStringLiteral("Paused");
    const auto profile = config.profiles.find(active.toStdString());
    if (profile != config.profiles.end()) return QString::fromStdString(profile->second.name);
    return QStringLiteral("All Applications");
}

}  // namespace vostrel
