#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vostrel {

// Where the user grants the engine its input access: the system's settings to open, and what
// is missing. Main thread.
class AccessibilitySettings {
public:
    virtual ~AccessibilitySettings() = default;
    // Opens the system's settings for it; does nothing where the desktop has no such place.
    virtual void open() = 0;
    // What keeps the engine from its access and what to do about it, one sentence; none where
    // the system does not say.
    [[nodiscard]] virtual std::optional<std::string> problem() const { return std::nullopt; }
    // The exact commands that fix the problem, one a line, when there are any.
    [[nodiscard]] virtual std::vector<std::string> commands() const { return {}; }
    // How the engine gets its access on this session, one paragraph.
    [[nodiscard]] virtual std::string about() const { return {}; }
};

}  // namespace vostrel
