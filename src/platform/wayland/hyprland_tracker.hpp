#pragma once

#include <string>
#include <vector>

#include "platform/wayland/focus_tracker.hpp"
#include "platform/wayland/socket_stream.hpp"

namespace vostrel::wayland {

// Hyprland: its event socket (.socket2.sock) tells every activation as a line; the window in
// front at start is asked once on the request socket (.socket.sock), whose connection is
// closed at once, as Hyprland serves nothing else while one is open.
class HyprlandTracker final : public FocusTracker {
public:
    // `folders`: where the instance's sockets may be, first found wins
    // ($XDG_RUNTIME_DIR/hypr/SIGNATURE, then /tmp/hypr/SIGNATURE before Hyprland 0.40).
    HyprlandTracker(std::vector<std::string> folders, AppIdResolver resolve);
    ~HyprlandTracker() override { stop(); }

    [[nodiscard]] static std::vector<std::string> folders(const std::string& runtimeDir,
                                                          const std::string& signature);

    void start() override;
    void stop() override;

    // The desktop's window commands, each one dispatch on the request socket. False when
    // Hyprland did not answer "ok". Minimising moves the window to a hidden special workspace.
    [[nodiscard]] bool nextDesktop() const { return dispatch("workspace e+1"); }
    [[nodiscard]] bool previousDesktop() const { return dispatch("workspace e-1"); }
    [[nodiscard]] bool closeActive() const { return dispatch("killactive"); }
    [[nodiscard]] bool minimiseActive() const {
        return dispatch("movetoworkspacesilent special:minimised");
    }
    [[nodiscard]] bool toggleFullScreenActive() const { return dispatch("fullscreen 0"); }
    [[nodiscard]] bool dispatch(const std::string& command) const;

    // No desktop to show, no overview.
    void perform(DesktopAction action, Completion done) override;

private:
    void received(std::string& buffer);
    void line(const std::string& text);

    std::vector<std::string> folders_;
    std::string folder_;
    SocketStream events_;
};

}  // namespace vostrel::wayland
