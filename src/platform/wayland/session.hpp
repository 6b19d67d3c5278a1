#pragma once

#include <memory>
#include <string>

class QObject;

#include "platform/wayland/focus_tracker.hpp"

namespace vostrel::wayland {

// What the session's environment says about the desktop it runs.
struct SessionEnvironment {
    std::string waylandDisplay{};     // WAYLAND_DISPLAY
    std::string sessionType{};        // XDG_SESSION_TYPE
    std::string swaySocket{};         // SWAYSOCK
    std::string hyprlandSignature{};  // HYPRLAND_INSTANCE_SIGNATURE
    std::string currentDesktop{};     // XDG_CURRENT_DESKTOP, colon-separated
    std::string kdeSessionVersion{};  // KDE_SESSION_VERSION
    std::string runtimeDir{};         // XDG_RUNTIME_DIR

    [[nodiscard]] static SessionEnvironment fromProcess();
};

// Who tells which application is in front. X11 means the window manager's EWMH properties.
enum class FocusSource { x11, sway, hyprland, kwin, gnomeShell, foreignToplevel };

// Chosen once at start: the compositor's own socket where it names one, X11 outside Wayland,
// then the desktop by name, and the wlroots protocol for any other compositor.
[[nodiscard]] FocusSource focusSourceOf(const SessionEnvironment& session);

// GNOME Shell on X11 has no tracker of Vostrel's, but its extension draws Vostrel's icon in the
// top bar: this installs it for the running shell there. Does nothing elsewhere.
void installGnomeExtensionOnX11(const SessionEnvironment& session, QObject* context);

// The tracker for the session; null for X11, whose EWMH watch the caller has.
[[nodiscard]] std::unique_ptr<FocusTracker> makeFocusTracker(const SessionEnvironment& session,
                                                             AppIdResolver resolve);

}  // namespace vostrel::wayland
