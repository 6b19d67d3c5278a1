#pragma once

#include <functional>
#include <optional>
#include <string>

#include "model/presets.hpp"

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

// The desktop the session runs, as both programs need it: the window in front, the desktop's
// reports (another application in front, another desktop shown), its own window and desktop
// commands where it takes them from a client, and opening things. One per session, chosen from
// the session by one factory (`platform/session/`). Main thread unless a member says otherwise.
class DesktopSession {
public:
    // None on success, else one sentence on why not. Called exactly once, on any thread,
    // possibly before the call that was given it returns.
    using Completion = std::function<void(std::optional<std::string> failure)>;

    virtual ~DesktopSession() = default;

    // The frontmost application's desktop-entry id, or nothing when there is no frontmost
    // application or it has none. While one of Vostrel's own windows is in front, the
    // application that was in front before it.
    [[nodiscard]] virtual std::optional<std::string> frontmost() const = 0;
    // One sentence on why the frontmost application cannot be known, so that application
    // profiles do not apply; empty while it can be.
    [[nodiscard]] virtual std::string problem() const { return {}; }

    // The reports, run on the main thread: `spaceChanged` when another desktop (workspace) is
    // shown, where the desktop tells it; `activated` after every change of frontmost(). Set
    // before start(); either may be empty.
    virtual void setHandlers(std::function<void()> spaceChanged,
                             std::function<void()> activated) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

    // Whether the desktop performs the window and desktop commands itself (a compositor's IPC,
    // a window manager script, a shell extension). Where it does not, the event sink, the
    // accessibility port and launchOverview stand for them.
    [[nodiscard]] virtual bool performsCommands() const { return false; }
    // Asks the desktop to perform one; only where performsCommands().
    virtual void perform(DesktopAction action, Completion done) = 0;

    // Opens a location (absolute URL text) with its default handler. False when refused.
    [[nodiscard]] virtual bool open(const std::string& location) = 0;
    // Opens an application file (absolute URL text), not activated, default configuration.
    virtual void openApplication(const std::string& location, Completion done) = 0;
    // Shows the system overview the desktop offers to any client. Mission Control: the
    // completion's text is ignored, any failure is reported with a fixed message; application
    // windows: the text is reported.
    virtual void launchOverview(WindowOverview overview, Completion done) = 0;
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
