#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/event_tap.hpp"

namespace vostrel::x11 {

// The X11 event tap: a thread with two X connections. One holds synchronous passive grabs on
// the root window (every button but the primary and the wheel, any modifiers; the primary only
// with Shift, Control, Alt and Super held); the other reads XInput 2 raw button events, which
// report every press and release as the device makes it. Each goes to the handler once, in
// order, on the tap thread. For a press a grab caught the handler's answer decides: true keeps
// the press, its motion and its release from the applications; false replays it to the
// application under the pointer.
//
// While a kept press is held the grab stays active and frozen after each further button
// event, so each of those presses is decided too: one the handler passes (the primary above
// all) is replayed to the application, which then also receives the held buttons' releases.
// A button pressed while an application holds the pointer is seen but cannot be kept.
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
    // Ends the thread and its connection, which releases every grab. Safe when stopped.
    void stop() override;
    // Why the last start failed, one sentence.
    [[nodiscard]] std::string error() const;

private:
    struct Session;
    void run(Session& session);

    std::string display_;
    mutable std::mutex mutex_;
    std::unique_ptr<Session> session_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::string error_;
};

}  // namespace vostrel::x11
