#include "platform/session/desktop_for_session.hpp"

#include "platform/gio/gio_desktop_session.hpp"

namespace vostrel::session {
namespace {

// Where the X display cannot be reached and no Wayland desktop runs there is no frontmost
// application: the global profile is the one in effect. Opening things still works.
class NoDesktop final : public gio::GioDesktopSession {
public:
    [[nodiscard]] std::optional<std::string> frontmost() const override { return std::nullopt; }
    [[nodiscard]] std::string problem() const override {
        return "Neither an X display nor a Wayland desktop could be reached.";
    }
    void setHandlers(std::function<void()>, std::function<void()>) override {}
    void start() override {}
    void stop() override {}
};

}  // namespace

std::unique_ptr<DesktopSession> desktopForSession(const wayland::SessionEnvironment& session,
                                                  x11::DesktopWatch* watch,
                                                  wayland::AppIdResolver resolve) {
    if (auto tracker = wayland::makeFocusTracker(session, std::move(resolve))) return tracker;
    if (watch) return std::make_unique<x11::X11Desktop>(*watch);
    return std::make_unique<NoDesktop>();
}

}  // namespace vostrel::session
