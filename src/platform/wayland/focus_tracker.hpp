#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/desktop_actions.hpp"

namespace vostrel::wayland {

// Turns the name a desktop gives a window's application into its desktop-entry id.
using AppIdResolver = std::function<std::string(const std::string& appId)>;

// The desktop-entry id of the main program's windows, which never count as frontmost.
inline constexpr const char* ownApplicationId = "local.vostrel.Vostrel";

// Which application is in front, as one desktop tells it, on the Qt event loop of the thread
// that made it. Adapters report what the desktop says; this keeps the last application that
// was not one of Vostrel's own windows, so opening the panel leaves the profile in effect.
// The same channel carries the desktop's window and desktop commands, as far as the desktop
// takes them from a client.
class FocusTracker : public DesktopActions {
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

    virtual void start() = 0;
    virtual void stop() = 0;

    // The frontmost application's desktop-entry id, or nothing.
    [[nodiscard]] const std::optional<std::string>& frontmost() const { return front_; }
    // One sentence on why the frontmost application cannot be known; empty while it can.
    [[nodiscard]] const std::string& problem() const { return problem_; }

    // Every command fails here; each adapter performs those its desktop offers.
    void perform(DesktopAction action, Done done) override;
    // Why a desktop does not perform `action`, in one sentence.
    [[nodiscard]] static std::string unsupported(DesktopAction action);

protected:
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

// The desktop-entry id for a Wayland app_id or a window class: an installed entry of that id,
// else the entry whose StartupWMClass or file name matches it, else the name itself (with a
// ".desktop" ending removed).
[[nodiscard]] std::string desktopEntryForAppId(const std::string& appId);

}  // namespace vostrel::wayland
