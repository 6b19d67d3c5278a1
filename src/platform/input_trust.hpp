#pragma once

namespace vostrel {

// Whether the engine may watch the mouse and post input, as the input back end it runs on
// tells it (the accessibility trust test). Main thread.
class InputTrust {
public:
    virtual ~InputTrust() = default;

    [[nodiscard]] virtual bool trusted() const = 0;
    // Asks the system to offer the user the permission, where it has a way to; the answer is
    // not waited for.
    virtual void prompt() = 0;
};

}  // namespace vostrel
