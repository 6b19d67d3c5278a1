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

}  // namespace vostrel
