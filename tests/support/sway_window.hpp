#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace vostrel::testing {

// A Wayland window under the sway that scripts/vm-test.sh starts for tests labelled vm-wayland
// (WAYLAND_DISPLAY and SWAYSOCK set): wev's, which prints every event it receives.
//
//     if (!swayRunning()) GTEST_SKIP() << "needs sway";
//     SwayWindow window;
//     ASSERT_TRUE(window.start()) << window.error();        // mapped and focused
//     ASSERT_TRUE(swayHasInput("Test Mouse", "pointer", 10s));   // a device plugged since
//     ... inject ...
//     EXPECT_TRUE(window.printed("button: 272 (left), state: 1", 5s)) << window.output();
//
// Link the CMake target vostrel_sway_window (defined in tests/vm).

bool swayRunning();

// Waits until sway has taken an input device of that name and type ("pointer", "keyboard"):
// it adds a new device a moment after it appears.
bool swayHasInput(const std::string& name, const std::string& type,
                  std::chrono::milliseconds limit);

class SwayWindow {
public:
    SwayWindow() = default;
    SwayWindow(const SwayWindow&) = delete;
    SwayWindow& operator=(const SwayWindow&) = delete;
    ~SwayWindow();

    // Starts wev and waits (up to 10 s) until sway has given its window the focus: input sent
    // before that is lost.
    [[nodiscard]] bool start();

    // Everything the window printed so far.
    const std::string& output();
    // Waits until `text` is in its output.
    bool printed(const std::string& text, std::chrono::milliseconds limit);

    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    bool spawn();
    void stop();

    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_;
    std::string error_;
};

}  // namespace vostrel::testing
