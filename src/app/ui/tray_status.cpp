/*
 * Picks the status text by early returns, so the order of the checks is their priority: while
 * buttons are being detected, a disabled configuration still reads "Detecting buttons", not
 * "Paused".
 */
#include "app/ui/tray_status.hpp"

#include <QCoreApplication>

namespace vostrel {

QString trayStatus(const Config& config, EngineSupervisor::AccessState access, bool detecting,
                   const QString& active) {
    if (!config.setup) return QCoreApplication::translate("Tray", "Setup incomplete");
    if (access != EngineSupervisor::AccessState::active)
        return EngineSupervisor::screenText(access);
    if (detecting) return QCoreApplication::translate("Tray", "Detecting buttons");
    if (!config.enabled) return QCoreApplication::translate("Tray", "Paused");
    // An application without a profile of its own is no error: it falls through to the general
    // text.
    const auto profile = config.profiles.find(active.toStdString());
    if (profile != config.profiles.end()) return QString::fromStdString(profile->second.name);
    return QCoreApplication::translate("Tray", "All Applications");
}

}  // namespace vostrel
