#pragma once

#include <string>

#include "platform/desktop_session.hpp"

namespace vostrel::gio {

// What every session's desktop does the same way, through GIO: opening locations and
// applications, and the overviews a desktop shows any client over the session bus. Its
// adapters add the window in front, the reports and, where the desktop takes them, the
// commands; here every command fails.
class GioDesktopSession : public DesktopSession {
public:
    [[nodiscard]] bool open(const std::string& location) override;
    void openApplication(const std::string& location, Completion done) override;
    void launchOverview(WindowOverview overview, Completion done) override;
    void perform(DesktopAction action, Completion done) override;

    // Why a desktop does not perform `action`, in one sentence.
    [[nodiscard]] static std::string unsupported(DesktopAction action);
};

}  // namespace vostrel::gio
