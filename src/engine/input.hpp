#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/press.hpp"
#include "model/chord.hpp"
#include "model/config.hpp"
#include "platform/event_tap.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

// The engine's front end on the mouse: decides for every button event, on the tap thread,
// whether it is swallowed or passes and where its work runs: nowhere, on the tap thread (a
// press whose one rule is a single click has its action performed right there), or posted to
// the main thread (presses and releases for the gestures and the report). The tap carries the
// decision out. While a press with drag rules is held it decides for the motion too: kept back
// until it crosses the drag distance, then swallowed as a drag or given back.
// Owned through a shared pointer, so queued callbacks can tell when it is gone.
class Input : public std::enable_shared_from_this<Input> {
public:
    // Told of each press and each release of a held press: the press as stored at the press,
    // the event type, and the event's time in seconds. Main thread.
    using Receive = std::function<void(const Press& press, MouseEventType type, double time)>;
    // Told once when a held press's motion crossed the drag distance and made it the drag
    // `direction`, one of its rules. Main thread.
    using Dragged = std::function<void(std::int64_t button, Trigger direction)>;
    // Told once when, during detection, a held press's motion crossed the drag distance
    // towards `direction`. Its motion was never kept back. Main thread.
    Dragged detected;
    // Told when the system disabled the tap and held presses were dropped. Main thread.
    using Reset = std::function<void()>;
    // Performs the action of a press at once, true when it did, false to leave it to the main
    // thread. Asked only for a press whose one rule is a single click, when the main thread has
    // no event of the mouse still to handle nor a press of the button still open, so the action
    // comes in its order. Tap thread, outside the lock.
    using Perform = std::function<bool(const Action& action)>;

    // Flags that make a press the emergency pause: shift, control, option and command.
    static constexpr std::uint64_t emergencyMask =
        Chord::shift | Chord::control | Chord::option | Chord::command;
    static constexpr std::int64_t maxButton = 255;

    // Both ports must outlive the Input.
    [[nodiscard]] static std::shared_ptr<Input> create(Scheduler& scheduler, EventTap& tap);
    ~Input();
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;

    // Set once, before the first start; read without the lock afterwards.
    Receive receive;
    Dragged dragged;
    Reset reset;
    // Optional: without it every action is performed on the main thread.
    Perform perform;

    // Starts the tap, or turns an existing one on again. False when the platform refuses.
    // Main thread.
    [[nodiscard]] bool start();
    // The tap runs. False once it ended by itself, until the next start.
    [[nodiscard]] bool listening() const { return tap_.running(); }
    // Stops the tap and forgets every held press. Safe when nothing runs. Main thread.
    void stop();
    // Replaces the configuration, the profile key and the detection flag together; affects
    // presses that start afterwards. Main thread.
    void update(std::shared_ptr<const Config> config, std::string profile, bool detecting);
    // Whether every press and release is wanted on the main thread (presses are reported to
    // the main program). When not, a press nobody needs is not handed over. On at first.
    void report(bool on);
    void update(Config config, std::string profile, bool detecting);

    // The tap's decision for one event. Tap thread only.
    [[nodiscard]] TapDecision handle(MouseEventType type, const MouseEvent& event);

private:
    Input(Scheduler& scheduler, EventTap& tap);

    // The rules of every button for the profile in force, resolved when the configuration or
    // the profile changes, so a press only looks its button up.
    using Table = std::array<std::map<Trigger, Action>, maxButton + 1>;

    enum class Kind { press, drag, motion, release };
    // What the main thread has of a button's last press.
    enum class Handed {
        // It stayed on the tap thread, and so does its release.
        nothing,
        // Handed over to be reported only: nothing of it is open there.
        reported,
        // Handed over with a lone single click, which the gestures settle at the press.
        settled,
        // Handed over with other rules: it, or its click waiting for a second press, may still
        // be open there.
        open,
    };
    // What a button's last press, as handed over, means for the button's next events.
    struct Trail {
        // Its release is handed over after it.
        bool told;
        // The next press is handed over too, so a click still waiting for a second press is
        // settled by it.
        bool followed;
        // Nothing of it is open on the main thread: a lone click may be performed here.
        bool closed;
    };
    // The motion of the last press with drag rules, while it is held. Tap thread only.
    struct Mover {
        enum class State : std::uint8_t {
            // Its motion is kept back until it crosses the distance.
            tracking,
            // It crossed towards a mapped drag in time: its motion is swallowed.
            dragging,
            // It crossed into no gesture: its motion passes.
            passing,
            // A press during detection: its motion passes and is summed until it crosses the
            // distance, which is reported once.
            watching,
        };
        // maxButton + 1 while no press moves.
        std::size_t button = maxButton + 1;
        State state = State::passing;
        double x = 0, y = 0;
        // The drag distance, squared.
        double reach = 0;
        // The press's time, and its long-press threshold when a long press or a hold is mapped
        // (a crossing after it is no drag), seconds.
        double pressed = 0;
        std::optional<double> longAfter;
        // One bit per mapped drag, by its trigger.
        std::uint8_t drags = 0;
    };

    [[nodiscard]] static Trail trail(Handed last);
    [[nodiscard]] static Kind classify(MouseEventType type);
    [[nodiscard]] static bool notice(MouseEventType type);
    // Records a press with its rules; under the lock. Gives the press it replaced.
    std::shared_ptr<const Press> record(MouseEventType type, const MouseEvent& event);
    // The decision for one motion frame. Lock-free: only the tap thread's own state.
    TapDecision moved(const MouseEvent& event);
    // The same for a press watched during detection: the frame always passes.
    TapDecision watched(const MouseEvent& event);
    // Posts the moving press's crossing towards `drag` to the callback `told`.
    TapDecision tellDrag(bool swallow, Dragged Input::*told, Trigger drag);
    // Ends the motion of the moving press, if any: what becomes of its kept motion.
    TapDecision::Kept letGo();
    // Starts following the motion of a press just recorded, when it has drag rules.
    void follow(const Press& press);
    // Starts summing the motion of a press during detection, to report its drag.
    void watch(const Press& press);
    // A decision that hands the press or release to the main thread. Outside the lock.
    TapDecision handOver(bool swallow, std::shared_ptr<const Press> press, MouseEventType type,
                         double time, TapDecision::Kept kept = TapDecision::Kept::stays);
    // The work of a lone click decided to run here, on the tap thread; should the executor
    // refuse it now, the press goes to the main thread as a settled one.
    void performHere(const Press& press);

    Scheduler& scheduler_;
    EventTap& tap_;

    std::mutex lock_;
    // Guarded by lock_.
    std::shared_ptr<const Config> config_ = std::make_shared<const Config>();
    // The same configuration with `enabled` false, taken after an emergency press; made at the
    // first one after an update.
    std::shared_ptr<const Config> paused_;
    // What the grabs were last made for. Main thread only.
    std::shared_ptr<const Config> grabbedFor_;
    bool grabbedDetecting_ = false;
    std::shared_ptr<const Table> table_ = std::make_shared<const Table>();
    bool detecting_ = false;
    // Shared with the callbacks posted for them, so a press is copied only once. Written on
    // the tap thread, and by stop once that thread ended.
    std::array<std::shared_ptr<const Press>, maxButton + 1> held_;
    bool reporting_ = true;
    // Tap thread only.
    std::array<Handed, maxButton + 1> handed_{};
    // Tap thread only; cleared by stop once that thread ended.
    Mover mover_;
    // Presses and releases posted to the main thread that it has not handled yet.
    std::shared_ptr<std::atomic<int>> waiting_ = std::make_shared<std::atomic<int>>(0);
};

}  // namespace vostrel
