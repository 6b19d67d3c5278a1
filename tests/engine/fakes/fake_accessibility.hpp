/*
 * Counts requests to close the focused window and answers each with whatever closes holds.
 */
#pragma once

#include "platform/accessibility.hpp"

namespace vostrel::testing {

class FakeAccessibility final : public Accessibility {
public:
    bool closes = true;
    int presses = 0;

    bool closeFocusedWindow() override {
        ++presses;
        return closes;
    }
};

}  // namespace vostrel::testing
