#pragma once

#include <memory>

#include "platform/desktop_session.hpp"
#include "platform/wayland/session.hpp"
#include "platform/x11/x11_workspace.hpp"

namespace vostrel::session {

// The session's desktop: on Wayland the compositor's own channel (sway, Hyprland, KWin,
// GNOME Shell, else wlroots' foreign-toplevel protocol), on X11 the window manager's
// properties through `watch`, and where neither can be reached a desktop that knows no
// window in front and says why. Never null. `watch` (may be null) must outlive it.
[[nodiscard]] std::unique_ptr<DesktopSession> desktopForSession(
    const wayland::SessionEnvironment& session, x11::DesktopWatch* watch,
    wayland::AppIdResolver resolve = wayland::desktopEntryForAppId);

}  // namespace vostrel::session
