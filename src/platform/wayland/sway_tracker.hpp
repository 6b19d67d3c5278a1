#pragma once

#include <cstdint>
#include <string>

#include "platform/wayland/focus_tracker.hpp"
#include "platform/wayland/socket_stream.hpp"

namespace vostrel::wayland {

// sway (and i3-compatible IPC): one connection subscribed to window and workspace events,
// which also asks for the tree once to learn the window focused at start.
class SwayTracker final : public FocusTracker {
public:
    SwayTracker(std::string socketPath, AppIdResolver resolve);
    ~SwayTracker() override { stop(); }

    void start() override;
    void stop() override;

    // The desktop's window commands, each one sway command on a connection of its own. False
    // when sway did not take it. They name the focused window, since a bare `kill` with an
    // empty workspace focused closes every window on it; with no window focused sway matches
    // none and refuses. sway has no minimised state: minimising sends the window to the
    // scratchpad, where `scratchpad show` finds it. No desktop to show, no overview.
    [[nodiscard]] bool nextDesktop() const { return command("workspace next_on_output"); }
    [[nodiscard]] bool previousDesktop() const { return command("workspace prev_on_output"); }
    [[nodiscard]] bool closeActive() const { return command("[con_id=__focused__] kill"); }
    [[nodiscard]] bool minimiseActive() const {
        return command("[con_id=__focused__] move scratchpad");
    }
    [[nodiscard]] bool toggleFullScreenActive() const {
        return command("[con_id=__focused__] fullscreen toggle");
    }
    [[nodiscard]] bool command(const std::string& text) const;

    void perform(DesktopAction action, Completion done) override;

private:
    void received(std::string& buffer);
    void handle(std::uint32_t type, const std::string& payload);

    std::string path_;
    SocketStream stream_;
};

}  // namespace vostrel::wayland
