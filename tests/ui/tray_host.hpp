#pragma once

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace vostrel::testing {

// The smallest system tray a Qt tray item docks into: owns _NET_SYSTEM_TRAY_S0 on a display,
// announces itself, and embeds every item that asks in a panel strip along the top of the
// screen. It notes when an item first asked to dock and when the item's window first received
// pixels (XDamage), on its own thread and clock, so a test can time a launch to its tray icon.
//
//     TrayHost host;
//     ASSERT_TRUE(host.start(session.display(), error)) << error;
//     host.reset();  // spawn the program now
//     ... eventually(host.painted()) ...
class TrayHost {
public:
    using Clock = std::chrono::steady_clock;

    TrayHost() = default;
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    ~TrayHost();

    // Returns once the host owns the selection and its announcement is sent.
    [[nodiscard]] bool start(const std::string& display, std::string& error);
    void stop();

    // Forgets what the last item did; the next item's times are noted.
    void reset();
    [[nodiscard]] std::optional<Clock::time_point> docked() const { return read(docked_); }
    [[nodiscard]] std::optional<Clock::time_point> painted() const { return read(painted_); }

private:
    static std::optional<Clock::time_point> read(const std::atomic<Clock::rep>& at);
    void run();
    void dock(xcb_window_t icon);

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t panel_ = 0;
    xcb_atom_t opcode_ = 0;
    xcb_atom_t xembed_ = 0;
    std::uint8_t damageEvent_ = 0;
    int wake_ = -1;
    std::thread thread_;
    std::atomic<Clock::rep> docked_{0};
    std::atomic<Clock::rep> painted_{0};
};

}  // namespace vostrel::testing
