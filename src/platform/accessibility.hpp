#pragma once

namespace vostrel {

// The accessibility interface of the frontmost application's windows. Main thread only.
class Accessibility {
public:
    virtual ~Accessibility() = default;

    // Presses the close button of the frontmost application's focused window. False when there
    // is no frontmost application, no focused window, no close button, or the press failed.
    [[nodiscard]] virtual bool closeFocusedWindow() = 0;
};

}  // namespace vostrel
