#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/gio/gio_desktop_session.hpp"

namespace vostrel::wayland {

// Turns the name a desktop gives a window's application into its desktop-entry id.
using AppIdResolver = std::function<std::string(const std::string& appId)>;

// The desktop-entry id of the main program's windows, which never count as frontmost.
inline constexpr const char* ownApplicationId = "local.vostrel.Vostrel";

// The session's desktop on Wayland: which application is in front, as one desktop tells it,
// on the Qt event loop of the thread that made it. Adapters report what the desktop says;
// this keeps the last application that was not one of Vostrel's own windows, so opening the
// panel leaves the profile in effect. The same channel carries the desktop's window and
// desktop commands, as far as the desktop takes them from a client; where the channel cannot
// be reached (a socket that refuses, an extension not enabled) it performs none, and the
// sink's way stands for them as on X11.
class FocusTracker : public gio::GioDesktopSession {
public:
    explicit FocusTracker(AppIdResolver resolve);
    ~FocusTracker() override = default;
    FocusTracker(const FocusTracker&) = delete;
    FocusTracker& operator=(const FocusTracker&) = delete;

    // Called after every change of frontmost(). Set before start().
    std::function<void()> activated;
    // Called when another desktop (workspace) is shown, where the desktop tells it. Set before
    // start().
    std::function<void()> desktopChanged;

    [[nodiscard]] std::optional<std::string> frontmost() const override { return front_; }
    [[nodiscard]] std::string problem() const override { return problem_; }
    void setHandlers(std::function<void()> spaceChanged, std::function<void()> activated) override;
    [[nodiscard]] bool performsCommands() const override { return problem_.empty(); }

protected:
    // Performs an action through the adapter's commands that the desktop answers at once
    // (members named nextDesktop, previousDesktop, closeActive, minimiseActive and
    // toggleFullScreenActive, each saying whether the desktop took it); an action without
    // such a member fails as unsupported, a refused one with `refused`.
    template <class Adapter>
    static void performAtOnce(Adapter& adapter, DesktopAction action, const Completion& done,
                              std::string_view refused);

    // What the desktop says is in front now (its own name for the application; nothing when
    // no window is).
    void report(const std::optional<std::string>& appId);
    void fail(std::string problem) { problem_ = std::move(problem); }
    void clearProblem() { problem_.clear(); }

private:
    AppIdResolver resolve_;
    std::optional<std::string> front_;
    std::string problem_;
};

template <class Adapter>
void FocusTracker::performAtOnce(Adapter& adapter, DesktopAction action, const Completion& done,
                                 std::string_view refused) {
    std::optional<bool> taken;
    switch (action) {
        case DesktopAction::previousDesktop:
            if constexpr (requires { adapter.previousDesktop(); })
                taken = adapter.previousDesktop();
            break;
        case DesktopAction::nextDesktop:
            if constexpr (requires { adapter.nextDesktop(); }) taken = adapter.nextDesktop();
            break;
        case DesktopAction::closeWindow:
            taken = adapter.closeActive();
            break;
        case DesktopAction::minimize:
            taken = adapter.minimiseActive();
            break;
        case DesktopAction::fullScreen:
            taken = adapter.toggleFullScreenActive();
            break;
        case DesktopAction::showDesktop:
        case DesktopAction::missionControl:
        case DesktopAction::applicationWindows:
            break;
    }
    if (!taken)
        done(unsupported(action));
    else if (*taken)
        done(std::nullopt);
    else
        done(std::string(refused));
}

// The desktop-entry id for a Wayland app_id or a window class: an installed entry of that id,
// else the entry whose StartupWMClass or file name matches it, else the name itself (with a
// ".desktop" ending removed).
[[nodiscard]] std::string desktopEntryForAppId(const std::string& appId);

}  // namespace vostrel::wayland
