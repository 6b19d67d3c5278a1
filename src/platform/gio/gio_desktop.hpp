#pragma once

#include <optional>
#include <string>

#include "model/presets.hpp"

namespace vostrel::gio {

// Opens a location (absolute URL text) with its default handler. Nothing on success, else the
// platform's own description of the failure.
[[nodiscard]] std::optional<std::string> openLocation(const std::string& location);

// Launches the application of a desktop entry (a "file:" URL or a path ending in ".desktop").
// Nothing on success, else the platform's description of the failure.
[[nodiscard]] std::optional<std::string> launchDesktopEntry(const std::string& location);

// Shows the desktop's own overview over the session bus: GNOME Shell's overview, or KDE
// Plasma's overview (Mission Control) and present-windows-of-the-application (application
// windows). Nothing on success, else one sentence saying why not.
[[nodiscard]] std::optional<std::string> showOverview(WindowOverview overview);

// The desktop-entry id (file name without ".desktop") of the installed entry whose
// StartupWMClass, or else whose file name, matches the window class (instance or class name,
// ignoring case). Nothing when no entry matches.
[[nodiscard]] std::optional<std::string> desktopEntryForClass(const std::string& instance,
                                                              const std::string& className);

// Whether a desktop entry of that id (file name without ".desktop") is installed.
[[nodiscard]] bool hasDesktopEntry(const std::string& id);

// A desktop-entry id from a window's property value: the last path component with a
// ".desktop" ending removed.
[[nodiscard]] std::string desktopEntryId(const std::string& value);

}  // namespace vostrel::gio
