#pragma once

#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vostrel::testing {

// Runs the Qt event loop until the condition holds or the time is up.
inline bool spinUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(8000)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Runs the Qt event loop for a while, to see that nothing comes.
inline void spinFor(std::chrono::milliseconds time) {
    spinUntil([] { return false; }, time);
}

}  // namespace vostrel::testing
