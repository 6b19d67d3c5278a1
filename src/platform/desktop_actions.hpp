#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vostrel {

// The window and desktop commands a desktop performs itself when a client asks it to.
enum class DesktopAction {
    previousDesktop,
    nextDesktop,
    showDesktop,
    closeWindow,
    minimize,
    fullScreen,
    missionControl,
    applicationWindows,
};

// The desktop's own way to perform them (a compositor's IPC, a window manager script, a shell
// extension), where it has one. Main thread only.
class DesktopActions {
public:
    // None when the desktop took the command, else one sentence on why not. Called exactly
    // once on the main thread, possibly before perform returns.
    using Done = std::function<void(std::optional<std::string> failure)>;

    virtual ~DesktopActions() = default;

    virtual void perform(DesktopAction action, Done done) = 0;
};

// KWin answers the shortcut of an overview effect that is not loaded as if it showed it, so
// both ways to KWin ask for the effect first: its name, and the failure when it is off.
inline const char* kwinOverviewEffect(DesktopAction overview) {
    return overview == DesktopAction::missionControl ? "overview" : "windowview";
}
inline std::string kwinEffectOff(const std::string& effect) {
    return "KWin's " + effect +
           " effect is not loaded: switch it on in System Settings, Desktop Effects.";
}

}  // namespace vostrel
