#pragma once

#include <bitset>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace vostrel::x11 {

// The order of the handler's answers and of the grabs' presses waiting for them, and what
// becomes of a press passed where it cannot be replayed. No X connection: the tap turns what
// this says into AllowEvents and XTest clicks. Buttons are X buttons, times the server's.
class DecisionQueue {
public:
    using Clock = std::chrono::steady_clock;
    using XButtons = std::bitset<256>;

    // How long the release that ended a grab waits for a sign that it did before it is
    // answered anyway: a wrong guess then costs a short stall, never a frozen pointer.
    static constexpr std::chrono::milliseconds unansweredBound{250};
    // Answers kept for core presses that may never come (no grab caught them).
    static constexpr std::size_t bound = 64;

    struct Decision {
        std::uint32_t button = 0;
        std::uint32_t time = 0;
        bool keep = false;
        bool caught = true;  // a grab of ours was taken to catch it
    };

    // What the frozen pointer is to be told about a core event of our grabs.
    enum class Answer {
        // Nothing: the grab does not freeze the pointer, or its last release is left unanswered.
        none,
        // AllowEvents(SyncPointer): kept, the pointer thaws up to the next button event.
        keep,
        // AllowEvents(ReplayPointer): passed, the press goes to the application.
        replay,
        // The grab is over with this release, which is not answered now; the presses passed
        // inside it are to be clicked again (takeReplays).
        over,
    };

    // The handler's answer to a raw press, to be matched with its core twin.
    void decide(const Decision& decision);
    // The answer for a core press. Presses of one button within one millisecond share a time:
    // one a grab caught is preferred; a press that starts a grab can only be such a one.
    // Everything older goes, as core events come in the devices' order.
    [[nodiscard]] std::optional<bool> take(std::uint32_t button, std::uint32_t time,
                                           bool startsGrab);
    // Whether a core press has an answer waiting for it.
    [[nodiscard]] bool answered(std::uint32_t button, std::uint32_t time) const;

    // A press decided from its core event, before its raw twin came.
    void decideEarly(const Decision& decision);
    // The early answer to a raw press, taken: its twin was reported already.
    [[nodiscard]] std::optional<bool> takeEarly(std::uint32_t button, std::uint32_t time);
    void forgetEarly() { early_.clear(); }

    // The raw press being decided, while the core events are looked through for its twin.
    void examine(std::uint32_t button, std::uint32_t time) { examining_ = Decision{button, time}; }
    void examined() { examining_.reset(); }
    [[nodiscard]] bool examining(std::uint32_t button, std::uint32_t time) const {
        return examining_ && examining_->button == button && examining_->time == time;
    }

    // A press one of our grabs caught, with the handler's answer; `asyncGrab` when the grab
    // it starts does not freeze the pointer. Inside a kept grab, or in a grab that did not
    // wait, a passed press cannot be replayed: it is kept and clicked again after the grab.
    [[nodiscard]] Answer press(std::uint32_t button, bool keep, bool asyncGrab);
    // A release inside our grab; `othersDown` when the event's state holds other buttons.
    // The last release ends the grab: it is left unanswered (an answer could act on a grab
    // begun in the same millisecond) until the next core event or unansweredBound.
    [[nodiscard]] Answer release(std::uint32_t button, bool othersDown, std::uint32_t time,
                                 Clock::time_point now);
    // A core event came after the last release: that release did end the grab.
    void grabShownOver() { unanswered_.reset(); }
    // The release left unanswered, once unansweredBound has passed since it; taken.
    [[nodiscard]] std::optional<std::uint32_t> overdue(Clock::time_point now);
    // How long until overdue() has one, if a release is waiting.
    [[nodiscard]] std::optional<Clock::duration> untilOverdue(Clock::time_point now) const;
    // The presses passed inside the grab, to be clicked again once it is over; taken.
    [[nodiscard]] std::vector<std::uint32_t> takeReplays();

    // Our grab is active: every button event comes through it.
    [[nodiscard]] bool inGrab() const { return held_.any(); }

private:
    std::deque<Decision> decisions_;
    std::deque<Decision> early_;
    std::optional<Decision> examining_;
    // The buttons down inside our active grab, from its core events.
    XButtons held_;
    bool grabAsync_ = false;
    std::vector<std::uint32_t> replays_;
    std::optional<std::uint32_t> unanswered_;
    Clock::time_point unansweredSince_;
};

}  // namespace vostrel::x11
