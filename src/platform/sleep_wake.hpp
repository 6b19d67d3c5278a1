#pragma once

#include <functional>

namespace vostrel {

// The computer going to sleep and waking up. Callbacks run on the main thread.
class SleepWake {
public:
    virtual ~SleepWake() = default;

    // Set once, before start().
    virtual void setHandlers(std::function<void()> sleeping, std::function<void()> woke) = 0;
    // Where nothing reports sleep, start() does nothing and nothing is ever reported.
    virtual void start() = 0;
    virtual void stop() = 0;
};

}  // namespace vostrel
