#pragma once

#include <memory>

#include "platform/scheduler.hpp"

class QObject;

namespace vostrel {

// The scheduler of both programs: tasks run on the Qt event loop of the thread that created it
// (the main thread), delays use precise timers.
class QtScheduler final : public Scheduler {
public:
    // Create on the main thread once the QCoreApplication exists; it must outlive every
    // object that posts to it.
    QtScheduler();
    ~QtScheduler() override;
    QtScheduler(const QtScheduler&) = delete;
    QtScheduler& operator=(const QtScheduler&) = delete;

    void post(Task task) override;
    Timer after(Duration delay, Task task) override;
    [[nodiscard]] TimePoint now() const override;

private:
    // Lives on the main thread; queued calls and timers are bound to it, so none runs once the
    // scheduler is gone.
    std::unique_ptr<QObject> context_;
};

}  // namespace vostrel
