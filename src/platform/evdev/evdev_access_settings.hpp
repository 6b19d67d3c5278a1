#pragma once

#include <string>
#include <utility>

#include "platform/accessibility_settings.hpp"
#include "platform/evdev/setup_advice.hpp"

namespace vostrel::evdev {

// The evdev back end's access comes from the input broker, a udev rule and the uinput module,
// not from a settings pane: nothing to open, and the missing piece is named with the commands
// that put it in place, asked afresh each time.
class EvdevAccessSettings final : public AccessibilitySettings {
public:
    // `app` is the main program's application folder, beside which the rest is installed.
    explicit EvdevAccessSettings(std::string app) : app_(std::move(app)) {}

    void open() override {}
    [[nodiscard]] std::optional<std::string> problem() const override {
        return setupAdvice(setupFacts(app_)).text;
    }
    [[nodiscard]] std::vector<std::string> commands() const override {
        return setupAdvice(setupFacts(app_)).commands;
    }
    [[nodiscard]] std::string about() const override { return setupAbout(setupFacts(app_)); }

private:
    std::string app_;
};

}  // namespace vostrel::evdev
