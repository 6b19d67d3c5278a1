#pragma once

namespace vostrel {

// Opens the system's settings where the user grants the engine its input permission; does
// nothing where the desktop has no such place.
class AccessibilitySettings {
public:
    virtual ~AccessibilitySettings() = default;
    virtual void open() = 0;
};

}  // namespace vostrel
