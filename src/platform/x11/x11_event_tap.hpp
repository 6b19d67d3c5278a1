#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_tap.hpp"

namespace vostrel::x11 {

// The X11 event tap: a thread with two X connections. One holds synchronous passive grabs on
// the root window for the buttons asked for (any modifiers); the other reads XInput 2 raw
// button events, which report every press and release as the device makes it. Each goes to
// the handler once, in order, on the tap thread. For a press a grab caught the handler's
// answer decides: true keeps the press, its motion and its release from the applications;
// false replays it to the application under the pointer. A press no grab catches (a button not
// asked for, one pressed while another button is down outside a grab of ours, or while an
// application holds the pointer) is reported as one that cannot be kept, and passes.
//
// While a kept press is held the grab stays active and frozen after each further button
// event, so each of those presses is decided too. One the handler passes is kept as well and
// clicked again through XTest once every button is up: replaying it would end the grab and
// hand the held buttons' releases to the application without their presses.
class X11EventTap final : public EventTap {
public:
    explicit X11EventTap(std::string display = {});
    X11EventTap(const X11EventTap&) = delete;
    X11EventTap& operator=(const X11EventTap&) = delete;
    ~X11EventTap() override;

    // Connects, grabs and starts the tap thread. False when the display is unreachable, lacks
    // XInput 2.2 or XKB, or a grab is refused (another client holds it). Reuses a running tap.
    [[nodiscard]] bool start(Handler handler) override;
    [[nodiscard]] bool running() const override;
    // The grabs never switch themselves off: nothing to turn on again.
    void enable() override {}
    void grab(const ButtonSet& buttons, const ButtonSet& always = {}) override;
    // Off while no button is grabbed, the raw button events are not selected and a press
    // wakes nobody; with grabs, the raw events serve them and every press is still heard.
    void reportAll(bool on) override;
    // Ends the thread and its connection, which releases every grab. Safe when stopped.
    void stop() override;
    // The buttons the tap holds grabs on now; a change asked for is applied by the tap thread.
    [[nodiscard]] ButtonSet grabbed() const;
    // Why the last start failed, one sentence.
    [[nodiscard]] std::string error() const;

private:
    struct Session;
    void run(Session& session);
    void applyWanted(Session& session);
    // Has the tap thread apply what was changed under `lock` and waits for it, briefly.
    void applyAndWait(std::unique_lock<std::mutex>& lock);

    std::string display_;
    mutable std::mutex mutex_;
    std::unique_ptr<Session> session_;
    ButtonSet wanted_;       // guarded by mutex_
    ButtonSet always_;       // guarded by mutex_
    bool reportAll_ = true;  // guarded by mutex_
    // Grab changes asked for and applied by the tap thread, guarded by mutex_.
    std::uint64_t asked_ = 0;
    std::uint64_t appliedCount_ = 0;
    std::condition_variable applied_;
    ButtonSet grabbed_;  // guarded by mutex_
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::string error_;
};

}  // namespace vostrel::x11
