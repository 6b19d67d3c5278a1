#pragma once

#include <bitset>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/scheduler.hpp"

namespace vostrel {

// Mouse event types by their system numbers. Other values may arrive and count as releases.
enum class MouseEventType : std::uint32_t {
    leftMouseDown = 1,
    leftMouseUp = 2,
    rightMouseDown = 3,
    rightMouseUp = 4,
    // The pointer moved while a followed button was held (EventTap::follow); `dx`, `dy` say
    // how far. Never a press or a release.
    mouseMoved = 5,
    rightMouseDragged = 7,
    otherMouseDown = 25,
    otherMouseUp = 26,
    otherMouseDragged = 27,
    // The system switched the tap off; the tap is to be enabled again.
    tapDisabledByTimeout = 0xFFFFFFFE,
    tapDisabledByUserInput = 0xFFFFFFFF,
};

// A button went down.
[[nodiscard]] inline bool isPress(MouseEventType type) {
    return type == MouseEventType::leftMouseDown || type == MouseEventType::rightMouseDown ||
           type == MouseEventType::otherMouseDown;
}

// What the decision needs of one mouse event. For a tap notice only the type counts.
struct MouseEvent {
    // 0 primary, 1 secondary, 2 middle, 3 and up the extra buttons; anything may arrive.
    std::int64_t button = 0;
    // Modifier bits held, keyboard-event layout: shift 0x20000, control 0x40000,
    // option 0x80000, command 0x100000.
    std::uint64_t flags = 0;
    // Nanoseconds on the same monotonic clock as the scheduler's `now`.
    std::uint64_t timestamp = 0;
    // For a press: the tap can keep it from the applications. A press it cannot keep (no grab
    // caught it) reaches them whatever the handler answers.
    bool keepable = true;
    // For motion: the mouse's own relative motion in device units, before the desktop's
    // acceleration (XI2 raw valuators on X11, REL_X and REL_Y on evdev); right and down are
    // positive.
    double dx = 0;
    double dy = 0;
};

// System button numbers, 0 to 255.
using ButtonSet = std::bitset<256>;

// What becomes of one event, as the handler decides it: swallowed or passed on, and where the
// work it leaves runs. A plain answer (a bool) leaves none.
struct [[nodiscard]] TapDecision {
    enum class Runs {
        nowhere,
        // On the tap thread, right after the event is decided (a lone click's chord).
        here,
        // Handed to the main thread through `main`.
        posted,
    };

    // Implicit, so a handler may answer with a bool.
    TapDecision(bool swallowed = false) : swallow(swallowed) {}
    // The work is made in place: the tap thread pays for no extra move.
    template <typename Work>
    TapDecision(bool swallowed, Runs where, Work&& task, Scheduler* to = nullptr)
        : swallow(swallowed), runs(where), work(std::forward<Work>(task)), main(to) {}

    // What becomes of the motion the tap has kept back: the motion events it was told to
    // swallow while a followed button was held. A tap that cannot keep motion back (X11: the
    // pointer moves whatever any client says) ignores both.
    enum class Kept {
        // As it is: still kept, or nothing kept.
        stays,
        // Given back now in one piece, ahead of this event when this event passes.
        giveBack,
        // Thrown away: it became a gesture.
        drop,
    };

    bool swallow = false;
    Runs runs = Runs::nowhere;
    Kept kept = Kept::stays;
    Scheduler::Task work;
    Scheduler* main = nullptr;
};

// Carries out the work a decision leaves. Called by the tap on its thread once it has decided
// the event, before it hands the handler the next one: posts then arrive in event order.
inline void carryOut(TapDecision& decision) {
    switch (decision.runs) {
        case TapDecision::Runs::nowhere:
            return;
        case TapDecision::Runs::here:
            decision.work();
            return;
        case TapDecision::Runs::posted:
            decision.main->post(std::move(decision.work));
            return;
    }
}

// A system-wide, active mouse button tap. Every press, release and drag of a button other than
// the primary one, and every press and release of the primary one, reaches the handler once, on
// the tap's own thread; the handler's decision says at once whether the event is swallowed or
// passes on unchanged, and the tap carries out the work it leaves (carryOut). Left-button
// drags and wheel never arrive, and motion only as `follow` asks.
// Should the tap end by itself (its display went away), the handler is given one tap notice
// and running() is false from then on.
class EventTap {
public:
    using Handler = std::function<TapDecision(MouseEventType type, const MouseEvent& event)>;

    virtual ~EventTap() = default;

    // Creates the tap and its thread and starts delivering to the handler. False when the
    // platform refuses (no permission, grabs held by another client): nothing then runs.
    // Called on the main thread, only while not running(). Does not wait for any handler call.
    [[nodiscard]] virtual bool start(Handler handler) = 0;
    // The tap exists and is still valid. Any thread, from inside the handler too; never waits
    // for the tap thread.
    [[nodiscard]] virtual bool running() const = 0;
    // Turns an existing tap on again (after a tap notice or on a repeated start). Any thread,
    // the tap thread included, from inside the handler; never waits for the tap thread.
    virtual void enable() = 0;
    // The buttons whose presses the tap is to be able to keep; the others are only reported,
    // never held up. Of those, `always` are the ones every press of which is kept, whatever
    // the profile: the tap need not wait for the handler's answer before the pointer moves on
    // (a press the handler passes after all reaches the applications once its buttons are up).
    // Presses with all four emergency modifiers held are never held up. Kept across stop and
    // start; applied at once to a running tap. Main thread.
    virtual void grab(const ButtonSet& buttons, const ButtonSet& always) = 0;
    // Whether every press and release is to reach the handler (true, the default), or only
    // those that matter while buttons are grabbed, so that with nothing grabbed a press costs
    // nothing. Applied soon to a running tap; kept across stop and start. Main thread.
    virtual void reportAll(bool on) { (void)on; }
    // The buttons whose held presses need the pointer's motion. While one of them is down,
    // every motion frame reaches the handler as one `mouseMoved` event, and a swallowed one is
    // kept back where the tap can; otherwise motion never reaches it and costs nothing. Kept
    // across stop and start; applied at once to a running tap. Main thread.
    virtual void follow(const ButtonSet& buttons) { (void)buttons; }
    // Ends the tap thread and removes the tap; no handler call happens after it returns.
    // Safe when nothing runs. Main thread; the caller never holds a lock the handler takes.
    virtual void stop() = 0;
};

// Asks the handler about one event and carries its decision out at once; gives whether the
// event is swallowed.
[[nodiscard]] inline bool swallowed(const EventTap::Handler& handler, MouseEventType type,
                                    const MouseEvent& event) {
    TapDecision decision = handler(type, event);
    carryOut(decision);
    return decision.swallow;
}

}  // namespace vostrel
