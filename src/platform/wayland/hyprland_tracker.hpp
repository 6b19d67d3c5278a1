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

private:
    void received(std::string& buffer);
    void line(const std::string& text);

    std::vector<std::string> folders_;
    SocketStream events_;
};

}  // namespace vostrel::wayland
