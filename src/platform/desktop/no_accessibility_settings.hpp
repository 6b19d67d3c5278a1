#pragma once

#include "platform/accessibility_settings.hpp"

namespace vostrel {

// X11 desktops have no settings pane for input permissions: there is nothing to open.
class NoAccessibilitySettings final : public AccessibilitySettings {
public:
    void open() override {}
};

}  // namespace vostrel
