#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/evdev/input_access.hpp"
#include "platform/event_tap.hpp"

namespace vostrel::evdev {

// The evdev event tap, for every desktop, Wayland included: each of the user's mice is
// grabbed on its event node (EVIOCGRAB) and replaced by a uinput clone with its identity and
// every capability. One thread reads the mice and a udev monitor (mice come and go); per frame
// each button press and release goes to the handler, a swallowed press and its release are
// dropped, and everything else is written to the clone in its order. A mouse that holds a
// button is grabbed only once it holds none. On SYN_DROPPED or an unplugged mouse the handler
// is given a tap notice and the clone releases what it holds. The keyboards are read, never
// grabbed, for the modifiers held at a press: all of it through the access given.
class EvdevEventTap final : public EventTap {
public:
    // How long start waits for the mice to let go of their buttons; one still holding then is
    // grabbed later, once it holds none.
    // The devices come through `access`, which must outlive the tap.
    explicit EvdevEventTap(std::chrono::milliseconds settle = std::chrono::milliseconds(1000),
                           InputAccess& access = directAccess());
    EvdevEventTap(const EvdevEventTap&) = delete;
    EvdevEventTap& operator=(const EvdevEventTap&) = delete;
    ~EvdevEventTap() override;

    // Clones and grabs the mice and starts the thread. False when /dev/uinput cannot be
    // written or another program holds a mouse. Reuses a running tap.
    [[nodiscard]] bool start(Handler handler) override;
    [[nodiscard]] bool running() const override;
    // The grabs never switch themselves off.
    void enable() override {}
    // A grabbed mouse can keep any press: nothing to choose.
    void grab(const ButtonSet&, const ButtonSet&) override {}
    // Takes effect at the next press: a press already held keeps what it was.
    void follow(const ButtonSet& buttons) override;
    // Releases what the clones hold, ends the grabs, removes the clones. Safe when stopped.
    void stop() override;
    // Why the last start failed, one sentence.
    [[nodiscard]] std::string error() const;
    // How many mice are grabbed now. Any thread.
    [[nodiscard]] int grabbed() const { return grabbed_.load(); }

private:
    struct Session;
    void run(Session& session);

    std::chrono::milliseconds settle_;
    InputAccess& access_;
    std::unique_ptr<Session> session_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<int> grabbed_{0};
    // The followed buttons, read by the tap thread only at a frame with a press, and then only
    // when the count shows they changed.
    struct Followed {
        std::mutex mutex;
        ButtonSet buttons;  // guarded by mutex
        std::atomic<std::uint64_t> changes{0};
    };
    Followed followed_;
    mutable std::mutex mutex_;
    std::string error_;  // guarded by mutex_
};

}  // namespace vostrel::evdev
