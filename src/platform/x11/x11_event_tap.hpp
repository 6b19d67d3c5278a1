#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_tap.hpp"

namespace vostrel::x11 {

// The X11 event tap: a thread with two X connections, synchronous passive grabs on the root
// window for the buttons asked for, and XInput 2 raw events that report every press and
// release once, in order, to the handler. A press no grab catches is reported as one that
// cannot be kept. How grabs, raw and core events and the answers fit together:
// doc/architecture.md, "The X11 back end".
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
    // Raw motion is selected only while a followed button is down; X11 cannot keep motion
    // back, so a motion event's decision only carries out its work.
    void follow(const ButtonSet& buttons) override;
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
    ButtonSet followed_;     // guarded by mutex_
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
