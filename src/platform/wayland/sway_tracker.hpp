#pragma once

#include <cstdint>
#include <string>

#include "platform/wayland/focus_tracker.hpp"
#include "platform/wayland/socket_stream.hpp"

namespace vostrel::wayland {

// sway (and i3-compatible IPC): one connection subscribed to window events, which also asks
// for the tree once to learn the window focused at start.
class SwayTracker final : public FocusTracker {
public:
    SwayTracker(std::string socketPath, AppIdResolver resolve);
    ~SwayTracker() override { stop(); }

    void start() override;
    void stop() override;

private:
    void received(std::string& buffer);
    void handle(std::uint32_t type, const std::string& payload);

    std::string path_;
    SocketStream stream_;
};

}  // namespace vostrel::wayland
