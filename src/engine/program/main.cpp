// Vostrel Mouse: the engine program. No window, no output; it serves the main program that
// started it and ends with it.

#include <QCoreApplication>

#include <memory>
#include <string>
#include <vector>

#include "engine/engine_link.hpp"
#include "engine/mouse_engine.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/proc/proc_process.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/wayland/session.hpp"
#include "platform/wayland/tracked_workspace.hpp"
#include "platform/x11/x11_event_sink.hpp"
#include "platform/x11/x11_event_tap.hpp"
#include "platform/x11/x11_workspace.hpp"

namespace {

// Where synthetic input goes when there is no display: nowhere, and the engine reports itself
// untrusted.
class NoDisplaySink final : public vostrel::EventSink {
public:
    [[nodiscard]] std::uint64_t held() const override { return 0; }
    [[nodiscard]] bool makes(std::uint16_t) const override { return false; }
    [[nodiscard]] bool switchesSpaces() const override { return false; }
    void postChord(const std::vector<vostrel::KeyEvent>&,
                   const std::optional<std::string>&) override {}
    void postSpaceEvent(const vostrel::KeyEvent&) override {}
    bool postMedia(const vostrel::MediaEvent&) override { return false; }
};

// The frontmost application from the desktop's own channel on Wayland, from the window
// manager on X11; opening things and the permission as on X11 either way.
std::unique_ptr<vostrel::EngineWorkspace> makeWorkspace(vostrel::x11::DesktopWatch* watch) {
    auto x11 = std::make_unique<vostrel::x11::X11EngineWorkspace>(watch);
    auto tracker =
        vostrel::wayland::makeFocusTracker(vostrel::wayland::SessionEnvironment::fromProcess(),
                                           vostrel::wayland::desktopEntryForAppId);
    if (!tracker) return x11;
    return std::make_unique<vostrel::wayland::TrackedEngineWorkspace>(std::move(tracker),
                                                                      std::move(x11));
}

void silence(QtMsgType, const QMessageLogContext&, const QString&) {}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(silence);
    QCoreApplication application(argc, argv);
    std::vector<std::string> arguments(argv, argv + argc);

    vostrel::QtScheduler scheduler;
    std::string ignored;
    auto watch = vostrel::x11::DesktopWatch::open({}, ignored);
    std::unique_ptr<vostrel::EventSink> sink = vostrel::x11::X11EventSink::open({}, ignored);
    if (!sink) sink = std::make_unique<NoDisplaySink>();
    vostrel::x11::X11EventTap tap;
    auto workspace = makeWorkspace(watch.get());
    vostrel::x11::X11Accessibility accessibility(watch.get());
    vostrel::ProcProcess process;
    vostrel::PidfdProcessWatch exitWatch;
    vostrel::FilePreferences preferences(vostrel::FilePreferences::defaultFolder(),
                                         vostrel::FilePreferences::defaultSessionFolder());

    auto engine =
        vostrel::MouseEngine::create({scheduler, tap, *sink, *workspace, accessibility, process,
                                      exitWatch, preferences, vostrel::pipeLinkOpener(scheduler)});
    engine->launch(arguments);
    if (!engine->ended()) QCoreApplication::exec();
    return 0;
}
