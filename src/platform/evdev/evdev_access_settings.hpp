#pragma once

#include "platform/accessibility_settings.hpp"
#include "platform/evdev/access.hpp"

namespace vostrel::evdev {

// The evdev back end's access comes from a udev rule and the uinput module, not from a
// settings pane: nothing to open, and the missing piece is named, asked afresh each time.
class EvdevAccessSettings final : public AccessibilitySettings {
public:
    void open() override {}
    [[nodiscard]] std::optional<std::string> problem() const override {
        return accessProblem(accessFacts());
    }
};

}  // namespace vostrel::evdev
