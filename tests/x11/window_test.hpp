#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "test_window.hpp"
#include "x11_session_test.hpp"

namespace vostrel::testing {

// A test with the suite's X session, a recording window under the pointer and an XTest
// injector.
class WindowTest : public X11SessionTest {
protected:
    using Kind = TestWindow::Event::Kind;
    static constexpr std::chrono::milliseconds wait{5000};

    void SetUp() override {
        ASSERT_NE(session_, nullptr);
        std::string error;
        ASSERT_TRUE(window_.open(session_->display(), error)) << error;
        ASSERT_TRUE(injector_.open(session_->display(), error)) << error;
        // The window manager may still be placing the window: follow it until the pointer is in.
        const auto deadline = std::chrono::steady_clock::now() + wait;
        do {
            auto [x, y] = window_.centre();
            injector_.move(x, y);
            injector_.sync();
        } while (!window_.pointerInside() && std::chrono::steady_clock::now() < deadline);
        ASSERT_TRUE(window_.pointerInside());
    }

    // Clicks the primary button as a marker: once the window has it, everything injected
    // before it has been delivered or kept.
    // nth counts the primary releases not yet waited for, the marker's included.
    void marker(int nth = 1) {
        injector_.click(1);
        int seen = 0;
        ASSERT_TRUE(window_.waitFor(
            [&](const TestWindow::Event& e) {
                return e.kind == Kind::buttonRelease && e.detail == 1 && ++seen == nth;
            },
            wait));
    }

    std::size_t received(Kind kind, std::uint32_t detail) const {
        return static_cast<std::size_t>(
            std::count_if(window_.events().begin(), window_.events().end(),
                          [&](const auto& e) { return e.kind == kind && e.detail == detail; }));
    }

    TestWindow window_;
    Injector injector_;
};

}  // namespace vostrel::testing
