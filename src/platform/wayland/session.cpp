#include "platform/wayland/session.hpp"

#include <cstdlib>
#include <sstream>

#include "platform/wayland/foreign_toplevel_tracker.hpp"
#include "platform/wayland/gnome_tracker.hpp"
#include "platform/wayland/hyprland_tracker.hpp"
#include "platform/wayland/kwin_tracker.hpp"
#include "platform/wayland/sway_tracker.hpp"

namespace vostrel::wayland {
namespace {

// An unset variable and an empty one look the same to the callers.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Compares whole items between colons, with case. "GNOME-Classic:GNOME" matches "GNOME" through
// its second item; "GNOME-Classic" alone does not.
bool names(const std::string& desktops, const std::string& wanted) {
    std::istringstream list(desktops);
    for (std::string item; std::getline(list, item, ':');)
        if (item == wanted) return true;
    return false;
}

QString extensionFolder() {
    const std::string data = variable("XDG_DATA_HOME");
    const std::string base = !data.empty() ? data : variable("HOME") + "/.local/share";
    return QString::fromStdString(base + "/gnome-shell/extensions");
}

}  // namespace

SessionEnvironment SessionEnvironment::fromProcess() {
    return {variable("WAYLAND_DISPLAY"),
            variable("XDG_SESSION_TYPE"),
            variable("SWAYSOCK"),
            variable("HYPRLAND_INSTANCE_SIGNATURE"),
            variable("XDG_CURRENT_DESKTOP"),
            variable("KDE_SESSION_VERSION"),
            variable("XDG_RUNTIME_DIR")};
}

// The order decides. A compositor's own socket wins over the desktop's name, and X11 is settled
// before KDE and GNOME because those desktops set their names in X11 sessions too. Either Wayland
// variable is enough to get past the X11 test.
FocusSource focusSourceOf(const SessionEnvironment& session) {
    if (!session.swaySocket.empty()) return FocusSource::sway;
    if (!session.hyprlandSignature.empty()) return FocusSource::hyprland;
    if (session.waylandDisplay.empty() && session.sessionType != "wayland") return FocusSource::x11;
    if (names(session.currentDesktop, "KDE") || !session.kdeSessionVersion.empty())
        return FocusSource::kwin;
    if (names(session.currentDesktop, "GNOME")) return FocusSource::gnomeShell;
    return FocusSource::foreignToplevel;
}

void installGnomeExtensionOnX11(const SessionEnvironment& session, QObject* context) {
    if (focusSourceOf(session) != FocusSource::x11 || !names(session.currentDesktop, "GNOME"))
        return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) GnomeTracker::installForShell(bus, extensionFolder(), context, {});
}

std::unique_ptr<FocusTracker> makeFocusTracker(const SessionEnvironment& session,
                                               AppIdResolver resolve) {
    switch (focusSourceOf(session)) {
        case FocusSource::x11:
            return nullptr;
        case FocusSource::sway:
            return std::make_unique<SwayTracker>(session.swaySocket, std::move(resolve));
        case FocusSource::hyprland:
            return std::make_unique<HyprlandTracker>(
                HyprlandTracker::folders(session.runtimeDir, session.hyprlandSignature),
                std::move(resolve));
        case FocusSource::kwin:
            // The folder receives the script files, which KWin opens by path, so it must be one
            // that both processes can reach.
            return std::make_unique<KWinTracker>(
                QDBusConnection::sessionBus(), std::move(resolve),
                QString::fromStdString(session.runtimeDir.empty() ? "/tmp" : session.runtimeDir));
        case FocusSource::gnomeShell:
            return std::make_unique<GnomeTracker>(QDBusConnection::sessionBus(), std::move(resolve),
                                                  extensionFolder());
        case FocusSource::foreignToplevel:
            return std::make_unique<ForeignToplevelTracker>(session.waylandDisplay,
                                                            std::move(resolve));
    }
    return nullptr;
}

}  // namespace vostrel::wayland
