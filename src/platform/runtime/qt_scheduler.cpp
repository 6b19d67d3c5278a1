#include "platform/runtime/qt_scheduler.hpp"

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <chrono>

namespace vostrel {

namespace {

// Qt timers count whole milliseconds; rounding up keeps a task from ever running early.
std::chrono::milliseconds timerDelay(Duration remaining) {
    return std::max(std::chrono::ceil<std::chrono::milliseconds>(remaining),
                    std::chrono::milliseconds::zero());
}

void arm(QObject* context, TimePoint due, std::shared_ptr<Timer::State> state,
         std::shared_ptr<Scheduler::Task> task) {
    QTimer::singleShot(timerDelay(due - Clock::now()), Qt::PreciseTimer, context,
                       [context, due, state = std::move(state), task = std::move(task)]() mutable {
                           if (state->cancelled) return;
                           // A timer may wake a little before the steady clock reaches the due
                           // time; callers compare now() with their deadlines.
                           if (Clock::now() < due) {
                               arm(context, due, std::move(state), std::move(task));
                               return;
                           }
                           state->done = true;
                           (*task)();
                       });
}

}  // namespace

QtScheduler::QtScheduler() : context_(std::make_unique<QObject>()) {}

QtScheduler::~QtScheduler() = default;

void QtScheduler::post(Task task) {
    // Queued on the context's thread; thread-safe, and dropped if the context is destroyed first.
    QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

Timer QtScheduler::after(Duration delay, Task task) {
    auto state = std::make_shared<Timer::State>();
    arm(context_.get(), Clock::now() + std::max(delay, Duration::zero()), state,
        std::make_shared<Task>(std::move(task)));
    return Timer(state);
}

TimePoint QtScheduler::now() const {
    return Clock::now();
}

}  // namespace vostrel
