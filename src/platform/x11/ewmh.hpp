#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// What a window tells about the application that owns it.
struct WindowIdentity {
    std::optional<std::string> gtkApplicationId;  // _GTK_APPLICATION_ID
    std::optional<std::string> kdeDesktopFile;    // _KDE_NET_WM_DESKTOP_FILE
    std::string instance;                         // WM_CLASS, first string
    std::string className;                        // WM_CLASS, second string

    bool operator==(const WindowIdentity&) const = default;
};

// The EWMH and ICCCM requests and properties the engine uses. Requests are client messages to
// the root window, as the window manager expects them.
class Ewmh {
public:
    explicit Ewmh(const Display& display);

    // The active window; nothing when the property is missing or None.
    [[nodiscard]] std::optional<xcb_window_t> activeWindow() const;
    [[nodiscard]] std::optional<std::uint32_t> currentDesktop() const;
    [[nodiscard]] std::optional<std::uint32_t> numberOfDesktops() const;
    [[nodiscard]] bool showingDesktop() const;
    [[nodiscard]] WindowIdentity identity(xcb_window_t window) const;
    // Whether the window exists (the active-window property may name one that is gone).
    [[nodiscard]] bool exists(xcb_window_t window) const;

    // Asks for the desktop before (−1) or after (+1) the current one; nothing past either end.
    // False when the desktops cannot be read.
    bool stepDesktop(int direction) const;
    void setShowingDesktop(bool show) const;
    void closeWindow(xcb_window_t window) const;
    void iconify(xcb_window_t window) const;
    void toggleFullscreen(xcb_window_t window) const;

    [[nodiscard]] xcb_atom_t activeWindowAtom() const { return activeWindow_; }
    [[nodiscard]] xcb_atom_t currentDesktopAtom() const { return currentDesktop_; }

private:
    [[nodiscard]] std::optional<std::uint32_t> cardinal(xcb_window_t window, xcb_atom_t property,
                                                        xcb_atom_t type) const;
    [[nodiscard]] std::optional<std::string> text(xcb_window_t window, xcb_atom_t property) const;
    void message(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1 = 0,
                 std::uint32_t d2 = 0, std::uint32_t d3 = 0) const;

    const Display& display_;
    xcb_atom_t activeWindow_, currentDesktop_, numberOfDesktops_, showingDesktop_, closeWindow_,
        changeState_, wmState_, fullscreen_, gtkApplicationId_, kdeDesktopFile_;
};

}  // namespace vostrel::x11
