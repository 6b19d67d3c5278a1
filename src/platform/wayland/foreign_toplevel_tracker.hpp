#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/wayland/focus_tracker.hpp"

struct wl_display;
struct wl_registry;
struct wl_callback;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
class QSocketNotifier;

namespace vostrel::wayland {

// Other wlroots compositors and COSMIC: a Wayland client of its own that binds
// zwlr_foreign_toplevel_manager_v1 and follows the toplevel whose state says activated.
// Nothing here waits on the compositor: the global's absence is learnt from a sync callback.
class ForeignToplevelTracker final : public FocusTracker {
public:
    // `display`: the WAYLAND_DISPLAY name (or path); empty for libwayland's default.
    ForeignToplevelTracker(std::string display, AppIdResolver resolve);
    ~ForeignToplevelTracker() override;

    void start() override;
    void stop() override;

    // Requests on the active toplevel, for the desktop's window commands. False when there is
    // no active toplevel to ask.
    [[nodiscard]] bool closeActive();
    [[nodiscard]] bool minimiseActive();
    [[nodiscard]] bool toggleFullScreenActive();
    // Whether the compositor last told the active toplevel is full screen, which the toggle
    // goes by.
    [[nodiscard]] bool activeFullScreen() const;

    // The protocol has requests on toplevels only: no desktops, no overview.
    void perform(DesktopAction action, Completion done) override;

    struct Toplevel;
    struct Listeners;

private:
    void dispatch();
    void settle();
    Toplevel* active() const;

    std::string name_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_callback* sync_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vostrel::wayland
