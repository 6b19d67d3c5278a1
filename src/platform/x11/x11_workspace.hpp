#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/accessibility.hpp"
#include "platform/gio/gio_desktop_session.hpp"
#include "platform/input_trust.hpp"
#include "platform/x11/application_id.hpp"
#include "platform/x11/ewmh.hpp"
#include "platform/x11/xcb_handles.hpp"

class QSocketNotifier;

namespace vostrel::x11 {

// The desktop as the window manager describes it on the root window: the active window and
// the current desktop, with their changes delivered on the Qt event loop of the thread that
// created it. Changes to None of the active window (a moment between windows) are ignored.
class DesktopWatch {
public:
    // Null with error set when the display cannot be reached.
    [[nodiscard]] static std::unique_ptr<DesktopWatch> open(const std::string& display,
                                                            std::string& error);
    ~DesktopWatch();
    DesktopWatch(const DesktopWatch&) = delete;
    DesktopWatch& operator=(const DesktopWatch&) = delete;

    // Set before start; run on the event loop.
    std::function<void()> activated;
    std::function<void()> desktopChanged;

    void start();
    void stop();

    // The frontmost application's identifier, or nothing. While one of Vostrel's own windows
    // is active, the application that was active before it.
    [[nodiscard]] std::optional<std::string> frontmost() const;
    // Display reachable, with XTest and XInput 2.2.
    [[nodiscard]] bool trusted() const;

    [[nodiscard]] const Display& display() const { return *display_; }
    [[nodiscard]] const Ewmh& ewmh() const { return ewmh_; }
    // How desktop entries are found for window classes; GIO's lookup by default.
    void setLookup(EntryLookup lookup) { lookup_ = std::move(lookup); }

private:
    DesktopWatch(std::unique_ptr<Display> display, std::unique_ptr<Display> events);
    void read();
    // The active window's application, and whether the window is Vostrel's own.
    [[nodiscard]] std::optional<std::string> active(bool& own) const;

    std::unique_ptr<Display> display_;
    // Only receives the root's property changes and never waits for a reply, so no event is
    // ever read off its socket behind the notifier's back.
    std::unique_ptr<Display> events_;
    Ewmh ewmh_;
    EntryLookup lookup_;
    std::unique_ptr<QSocketNotifier> notifier_;
    mutable std::optional<std::string> front_;
};

// The session's desktop on X11: the window manager's active window and desktop changes, and
// GIO for opening things. The window manager takes no command from here: the sink and the
// accessibility port send them as client messages.
class X11Desktop final : public gio::GioDesktopSession {
public:
    explicit X11Desktop(DesktopWatch& watch) : watch_(watch) {}

    [[nodiscard]] std::optional<std::string> frontmost() const override;
    void setHandlers(std::function<void()> spaceChanged, std::function<void()> activated) override;
    void start() override;
    void stop() override;

private:
    DesktopWatch& watch_;
};

// Trust on the X11 back end: the display reachable, with XTest and XInput 2.2. Without a
// display (null watch) there is none.
class X11InputTrust final : public InputTrust {
public:
    explicit X11InputTrust(DesktopWatch* watch) : watch_(watch) {}
    [[nodiscard]] bool trusted() const override { return watch_ && watch_->trusted(); }
    // X11 has no permission to ask for.
    void prompt() override {}

private:
    DesktopWatch* watch_;
};

// "Close window" on X11: the window manager closes the active window on request. An active
// window that no longer exists has nothing to close.
class X11Accessibility final : public Accessibility {
public:
    explicit X11Accessibility(DesktopWatch* watch) : watch_(watch) {}
    [[nodiscard]] bool closeFocusedWindow() override;

private:
    DesktopWatch* watch_;
};

}  // namespace vostrel::x11
