#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/presets.hpp"
#include "platform/desktop_actions.hpp"

namespace vostrel {

// What the engine needs of the desktop session: the frontmost application, opening things,
// the system overviews and the input permission. Main thread unless a member says otherwise.
class EngineWorkspace {
public:
    // None on success, else the system's own one-sentence description of the failure.
    // May be called on any thread, exactly once.
    using Completion = std::function<void(std::optional<std::string> error)>;

    virtual ~EngineWorkspace() = default;

    // The frontmost application's identifier (its desktop-entry id), or nothing when there is
    // no frontmost application or it has none.
    [[nodiscard]] virtual std::optional<std::string> frontmost() const = 0;
    // Called on the main thread whenever another application becomes frontmost. Set once;
    // an empty function stops the notifications.
    virtual void observeActivation(std::function<void()> activated) = 0;

    // Opens a location (absolute URL text) with its default handler. False when refused.
    [[nodiscard]] virtual bool open(const std::string& location) = 0;
    // Opens an application file (absolute URL text), not activated, default configuration.
    virtual void openApplication(const std::string& location, Completion done) = 0;
    // Shows the system overview. Mission Control: the completion's text is ignored, any
    // failure is reported with a fixed message; application windows: the text is reported.
    virtual void launchOverview(WindowOverview overview, Completion done) = 0;

    // Whether the engine may watch the mouse and post input (the accessibility trust test).
    [[nodiscard]] virtual bool trusted() const = 0;
    // Asks the system to offer the user the permission, where it has a way to; the answer is
    // not waited for.
    virtual void prompt() = 0;

    // The desktop's own window and desktop commands, where the session offers them; nothing
    // where the event sink and the overviews above stand for them.
    [[nodiscard]] virtual DesktopActions* desktopActions() { return nullptr; }
};

}  // namespace vostrel
