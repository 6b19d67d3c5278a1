/*
 * Turns the GIO helpers' results into the session interface's answers. The work is synchronous: a
 * completion runs on the caller's thread before the method returns, and receives nothing on
 * success or the failure sentence. Commands are not attempted here; perform goes straight to the
 * sentence from unsupported.
 */
#include "platform/gio/gio_desktop_session.hpp"

#include "platform/gio/gio_desktop.hpp"

namespace vostrel::gio {

bool GioDesktopSession::open(const std::string& location) {
    // The helper returns a value only on failure, hence the negation; its reason is dropped.
    return !openLocation(location).has_value();
}

void GioDesktopSession::openApplication(const std::string& location, Completion done) {
    auto failure = launchDesktopEntry(location);
    if (done) done(std::move(failure));
}

void GioDesktopSession::launchOverview(WindowOverview overview, Completion done) {
    auto failure = showOverview(overview);
    if (done) done(std::move(failure));
}

void GioDesktopSession::perform(DesktopAction action, Completion done) {
    done(unsupported(action));
}

std::string GioDesktopSession::unsupported(DesktopAction action) {
    switch (action) {
        case DesktopAction::missionControl:
        case DesktopAction::applicationWindows:
            return "This desktop has no window overview to show.";
        case DesktopAction::previousDesktop:
        case DesktopAction::nextDesktop:
            return "This desktop does not switch desktops for other programs.";
        case DesktopAction::showDesktop:
        case DesktopAction::closeWindow:
        case DesktopAction::minimize:
        case DesktopAction::fullScreen:
            // These share the general sentence after the switch, which also covers a value outside
            // the enumeration.
            break;
    }
    return "This desktop does not do that for other programs.";
}

}  // namespace vostrel::gio
