#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "engine/press.hpp"
#include "model/action.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// Turns the presses and releases of each button into at most one interaction per press and
// performs its action. Main thread only. Owned through a shared pointer; its timers hold it
// weakly and do nothing once it is gone.
class Gestures : public std::enable_shared_from_this<Gestures> {
public:
    // An open press.
    struct Session {
        Press press;
        // The long-press timer has performed the long action.
        bool fired = false;
        // This press came within the interval after a first click with the same rules.
        bool second = false;
        // The long-press timer, only when a long press is mapped.
        std::optional<Timer> timer;
        // The drag it became when its motion crossed the distance; its action is performed at
        // the release, and nothing else is.
        std::optional<Trigger> drag;
    };

    // A completed first click waiting to learn whether a second press follows.
    struct Pending {
        Press press;
        // Event time of its release, seconds.
        double released = 0;
        // Performs the deferred single click `interval` after the release was handled.
        Timer timer;
    };

    using Perform = std::function<void(const Action& action)>;

    // The scheduler must outlive the object.
    [[nodiscard]] static std::shared_ptr<Gestures> create(Scheduler& scheduler);
    ~Gestures();
    Gestures(const Gestures&) = delete;
    Gestures& operator=(const Gestures&) = delete;

    // Called synchronously for each recognised interaction. Set once by the owner.
    Perform perform;

    // A button went down; only while the engine is enabled and not detecting.
    void down(const Press& press);
    // The held press of a button moved past the drag distance towards `direction`, a mapped
    // drag of it; the input decided so at the crossing.
    void drag(std::int64_t button, Trigger direction);
    // A button went up at `time` (event time, seconds); for every reported release.
    void up(std::int64_t button, double time);
    // Drops everything at once, performing nothing.
    void cancel();

    [[nodiscard]] const std::map<std::int64_t, Session>& sessions() const { return sessions_; }
    [[nodiscard]] const std::map<std::int64_t, Pending>& pending() const { return pending_; }

private:
    explicit Gestures(Scheduler& scheduler);

    void fire(const std::optional<Action>& action);
    void longTimer(std::int64_t button, const Action& action);
    void intervalTimer(std::int64_t button);

    Scheduler& scheduler_;
    std::map<std::int64_t, Session> sessions_;
    std::map<std::int64_t, Pending> pending_;
};

}  // namespace vostrel
