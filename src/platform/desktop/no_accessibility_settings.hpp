#pragma once

#include "platform/accessibility_settings.hpp"

namespace vostrel {

// X11 desktops have no settings pane for input permissions: there is nothing to open.
class NoAccessibilitySettings final : public AccessibilitySettings {
public:
    void open() override {}
    [[nodiscard]] std::string about() const override {
        return "On X11 there is nothing to grant: Vostrel Mouse uses the display’s XTest and "
               "XInput extensions. Check Again verifies access.";
    }
};

}  // namespace vostrel
