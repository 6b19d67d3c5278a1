/*
 * Asks the desktop session which application is in front and looks it up in the stored profiles,
 * announcing the active profile and the problem text only when they change.
 */
#include "app/controller/frontmost.hpp"

#include "app/controller/assign.hpp"
#include "app/controller/settings.hpp"
#include "platform/desktop_session.hpp"

namespace vostrel {

Frontmost::Frontmost(DesktopSession& workspace, const Settings& settings, QObject* parent)
    : QObject(parent), workspace_(workspace), settings_(settings) {}

void Frontmost::sync() {
    const auto frontmost = workspace_.frontmost();
    if (frontmost && !frontmost->empty()) emit seen(*frontmost);
    // An unknown application and one without a profile both end at the global key.
    const std::string key = frontmost.value_or(std::string(globalProfileKey));
    const auto active = QString::fromStdString(
        settings_.config().profiles.contains(key) ? key : std::string(globalProfileKey));
    if (assign(active_, active)) emit activeChanged();
    const auto problem = QString::fromStdString(workspace_.problem());
    if (assign(problem_, problem)) emit problemChanged();
}

}  // namespace vostrel
