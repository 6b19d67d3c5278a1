/*
 * Runs the scheduler on the real Qt event loop with short real delays. Tasks are queued first and
 * run only when runUntil turns the loop on the main thread, so plain variables can be shared with
 * them without locks. Where something must not happen, a later task marks the moment by which it
 * would have.
 */
#include "platform/runtime/qt_scheduler.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <thread>
#include <vector>

namespace vostrel {
namespace {

using namespace std::chrono_literals;

// Runs the real event loop until `done` holds or five seconds pass.
bool runUntil(const std::function<bool()>& done) {
    bool timedOut = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // Besides setting the flag, this timer wakes processEvents, which would otherwise wait without
    // end when no task is due.
    QObject::connect(&deadline, &QTimer::timeout, [&] { timedOut = true; });
    deadline.start(5000);
    while (!done() && !timedOut) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Asked again, so a condition met in the same round as the deadline still counts.
    return done();
}

TEST(QtScheduler, PostsFromAnotherThreadRunOnTheMainThreadInOrder) {
    QtScheduler scheduler;
    const auto mainThread = std::this_thread::get_id();
    std::vector<int> ran;
    bool offThread = false;
    std::thread poster([&] {
        for (int i = 0; i < 200; ++i)
            scheduler.post([&, i] {
                offThread = offThread || std::this_thread::get_id() != mainThread;
                ran.push_back(i);
            });
    });
    // Joined before the loop runs, so all 200 tasks are queued from the other thread. A post that
    // ran its task at once would run it there and set offThread.
    poster.join();
    ASSERT_TRUE(runUntil([&] { return ran.size() == 200; }));
    EXPECT_FALSE(offThread);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(QtScheduler, DelayedTaskRunsNoEarlierThanItsDelay) {
    QtScheduler scheduler;
    const auto start = scheduler.now();
    std::optional<TimePoint> ranAt;
    auto timer = scheduler.after(30ms, [&] { ranAt = scheduler.now(); });
    EXPECT_TRUE(timer.pending());
    ASSERT_TRUE(runUntil([&] { return ranAt.has_value(); }));
    EXPECT_GE(*ranAt - start, 30ms);
    EXPECT_FALSE(timer.pending());
}

TEST(QtScheduler, FractionalMillisecondsAreNotCutShort) {
    QtScheduler scheduler;
    // A 10.5 ms delay cut to whole milliseconds would be 10 ms and could fire half a millisecond
    // early. The returned handle is dropped, which must not cancel the task.
    const auto start = Clock::now();
    std::optional<TimePoint> ranAt;
    (void)scheduler.after(seconds(0.0105), [&] { ranAt = Clock::now(); });
    ASSERT_TRUE(runUntil([&] { return ranAt.has_value(); }));
    EXPECT_GE(*ranAt - start, seconds(0.0105));
}

TEST(QtScheduler, CancelledTaskNeverRuns) {
    QtScheduler scheduler;
    bool cancelledRan = false;
    bool laterRan = false;
    // Due at 5 ms, long before the task at 40 ms. Once that one has run, the cancelled one has had
    // its chance.
    auto timer = scheduler.after(5ms, [&] { cancelledRan = true; });
    (void)scheduler.after(40ms, [&] { laterRan = true; });
    timer.cancel();
    EXPECT_FALSE(timer.pending());
    ASSERT_TRUE(runUntil([&] { return laterRan; }));
    EXPECT_FALSE(cancelledRan);
}

TEST(QtScheduler, ShorterDelayRunsFirst) {
    QtScheduler scheduler;
    // Tasks are queued in the reverse of the expected order, so running them as they were added
    // would give 2, 1, 0.
    std::vector<int> order;
    (void)scheduler.after(60ms, [&] { order.push_back(2); });
    (void)scheduler.after(5ms, [&] { order.push_back(1); });
    scheduler.post([&] { order.push_back(0); });
    ASSERT_TRUE(runUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector{0, 1, 2}));
}

TEST(QtScheduler, NothingRunsOnceTheSchedulerIsGone) {
    bool ran = false;
    {
        // The loop does not turn while this scheduler lives, so both tasks are still waiting when
        // it is destroyed.
        QtScheduler gone;
        (void)gone.after(1ms, [&] { ran = true; });
        gone.post([&] { ran = true; });
    }
    // A second scheduler keeps the loop turning for 30 ms, well past the 1 ms at which the lost
    // task was due.
    QtScheduler other;
    bool sentinel = false;
    (void)other.after(30ms, [&] { sentinel = true; });
    ASSERT_TRUE(runUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);
}

TEST(QtScheduler, NegativeDelayRunsSoon) {
    QtScheduler scheduler;
    bool ran = false;
    (void)scheduler.after(-5s, [&] { ran = true; });
    EXPECT_TRUE(runUntil([&] { return ran; }));
}

}  // namespace
}  // namespace vostrel
