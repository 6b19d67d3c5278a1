#pragma once

#include <functional>
#include <optional>
#include <string>

namespace vostrel {

// What the main program needs of the desktop: the frontmost application and two notifications.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The frontmost application's identifier, or nothing when there is none or it has none.
    [[nodiscard]] virtual std::optional<std::string> frontmost() const = 0;
    // Set once, before start(). Callbacks run on the main thread.
    virtual void setHandlers(std::function<void()> spaceChanged,
                             std::function<void()> activated) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    // One sentence on why the frontmost application cannot be known, so that application
    // profiles do not apply; empty while it can be.
    [[nodiscard]] virtual std::string problem() const { return {}; }
};

}  // namespace vostrel
