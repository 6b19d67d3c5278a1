#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/x11/ewmh.hpp"

namespace vostrel::x11 {

// Finds the installed desktop entry for a window class (instance, class name).
using EntryLookup =
    std::function<std::optional<std::string>(const std::string& instance, const std::string& name)>;

// The application identifier of a window: its desktop-entry id from _GTK_APPLICATION_ID, else
// from _KDE_NET_WM_DESKTOP_FILE, else the desktop entry whose StartupWMClass or file name
// matches WM_CLASS, else the WM_CLASS class name. Nothing when the window tells none of these.
[[nodiscard]] std::optional<std::string> applicationId(const WindowIdentity& window,
                                                       const EntryLookup& lookup);

// Whether the window is one of the main program's own (its identifier, or the class Qt gives
// it when the desktop entry is not installed). They never count as the frontmost application.
[[nodiscard]] bool ownWindow(const WindowIdentity& window, const std::optional<std::string>& id);

}  // namespace vostrel::x11
