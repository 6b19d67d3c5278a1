// Vostrel Mouse: the engine program. No window, no output; it serves the main program that
// started it and ends with it.

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_link.hpp"
#include "engine/mouse_engine.hpp"
#include "platform/desktop/pidfd_process_watch.hpp"
#include "platform/broker/client.hpp"
#include "platform/broker/group.hpp"
#include "platform/broker/session.hpp"
#include "platform/evdev/access.hpp"
#include "platform/evdev/backend.hpp"
#include "platform/evdev/evdev_event_sink.hpp"
#include "platform/evdev/evdev_event_tap.hpp"
#include "platform/evdev/input_access.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/proc/proc_process.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/sinks/no_display_sink.hpp"
#include "platform/sinks/sink_on_demand.hpp"
#include "platform/wayland/session.hpp"
#include "platform/wayland/tracked_workspace.hpp"
#include "platform/x11/x11_event_sink.hpp"
#include "platform/x11/x11_event_tap.hpp"
#include "platform/x11/x11_workspace.hpp"

namespace {

// Whether the engine's logind session is the one in front, followed as logind writes its
// state (no other user or VT in front, not a session without a seat). Main thread.
class SessionFront {
public:
    explicit SessionFront(std::function<void(bool)> changed)
        : fd_(vostrel::broker::watchSessions()),
          front_(vostrel::broker::sessionInFront()),
          changed_(std::move(changed)) {
        if (fd_ < 0) return;
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
            vostrel::broker::drainSessionWatch(fd_);
            const bool now = vostrel::broker::sessionInFront();
            if (now == front_) return;
            front_ = now;
            changed_(now);
        });
    }
    ~SessionFront() {
        notifier_.reset();
        if (fd_ >= 0) ::close(fd_);
    }
    SessionFront(const SessionFront&) = delete;
    SessionFront& operator=(const SessionFront&) = delete;

    [[nodiscard]] bool inFront() const { return front_; }

private:
    int fd_;
    bool front_;
    std::function<void(bool)> changed_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The X11 workspace, trusted when the evdev back end has the access it needs.
class EvdevEngineWorkspace final : public vostrel::EngineWorkspace {
public:
    EvdevEngineWorkspace(vostrel::EngineWorkspace& desktop, const vostrel::SinkOnDemand* sink,
                         vostrel::evdev::InputAccess& access, const SessionFront& session)
        : desktop_(desktop), sink_(sink), access_(access), session_(session) {}

    [[nodiscard]] std::optional<std::string> frontmost() const override {
        return desktop_.frontmost();
    }
    void observeActivation(std::function<void()> activated) override {
        desktop_.observeActivation(std::move(activated));
    }
    [[nodiscard]] bool open(const std::string& location) override {
        return desktop_.open(location);
    }
    void openApplication(const std::string& location, Completion done) override {
        desktop_.openApplication(location, std::move(done));
    }
    void launchOverview(vostrel::WindowOverview overview, Completion done) override {
        desktop_.launchOverview(overview, std::move(done));
    }
    [[nodiscard]] bool trusted() const override {
        // While another session is in front, nothing of the devices is touched.
        const bool trusted =
            session_.inFront() && !vostrel::evdev::accessProblem(access_.facts());
        if (trusted && sink_) sink_->prepare();
        return trusted;
    }
    void prompt() override {}
    [[nodiscard]] vostrel::DesktopActions* desktopActions() override {
        return desktop_.desktopActions();
    }

private:
    vostrel::EngineWorkspace& desktop_;
    const vostrel::SinkOnDemand* sink_;
    vostrel::evdev::InputAccess& access_;
    const SessionFront& session_;
};

std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
}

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
    // First, before Qt or any thread: the group the input broker started the engine with is
    // given up for good. The broker's socket is all the access the engine keeps.
    if (!vostrel::broker::dropGroup()) return 1;
    std::vector<std::string> arguments(argv, argv + argc);
    std::unique_ptr<vostrel::evdev::InputAccess> brokered;
    if (auto link = vostrel::broker::linkFromArguments(arguments)) {
        if (!vostrel::broker::endWithParent()) return 1;
        brokered = std::make_unique<vostrel::evdev::BrokerAccess>(std::move(link));
    }
    vostrel::evdev::InputAccess& devices =
        brokered ? *brokered : vostrel::evdev::directAccess();

    qInstallMessageHandler(silence);
    QCoreApplication application(argc, argv);

    vostrel::QtScheduler scheduler;
    const auto backend = vostrel::evdev::chooseBackend(arguments, variable("VOSTREL_INPUT"),
                                                       variable("XDG_SESSION_TYPE"),
                                                       variable("WAYLAND_DISPLAY").has_value());
    const bool evdev = backend == vostrel::evdev::Backend::evdev;
    std::string ignored;
    auto watch = vostrel::x11::DesktopWatch::open({}, ignored);
    std::unique_ptr<vostrel::EventSink> sink;
    std::unique_ptr<vostrel::EventTap> tap;
    vostrel::SinkOnDemand* evdevSink = nullptr;
    if (evdev) {
        auto onDemand = std::make_unique<vostrel::SinkOnDemand>(
            [&devices]() -> std::unique_ptr<vostrel::EventSink> {
                std::string ignored;
                return vostrel::evdev::EvdevEventSink::open(ignored, devices);
            });
        evdevSink = onDemand.get();
        sink = std::move(onDemand);
        tap = std::make_unique<vostrel::evdev::EvdevEventTap>(std::chrono::milliseconds(1000),
                                                              devices);
    } else {
        sink = vostrel::x11::X11EventSink::open({}, ignored);
        tap = std::make_unique<vostrel::x11::X11EventTap>();
    }
    if (!sink) sink = std::make_unique<vostrel::NoDisplaySink>();
    auto desktop = makeWorkspace(watch.get());
    std::weak_ptr<vostrel::MouseEngine> running;
    // Another session in front: every mouse let go, the twins and the keyboard removed,
    // anything held released; back in front, all comes back as at a check.
    SessionFront session([&](bool front) {
        if (!evdev) return;
        auto engine = running.lock();
        if (!engine) return;
        if (!front) {
            engine->receive(vostrel::EngineMessage::sleep());
            if (evdevSink) evdevSink->away(true);
        } else {
            if (evdevSink) evdevSink->away(false);
            engine->receive(vostrel::EngineMessage::wake());
        }
    });
    EvdevEngineWorkspace evdevWorkspace(*desktop, evdevSink, devices, session);
    vostrel::EngineWorkspace& workspace =
        evdev ? static_cast<vostrel::EngineWorkspace&>(evdevWorkspace) : *desktop;
    vostrel::x11::X11Accessibility accessibility(watch.get());
    vostrel::ProcProcess process;
    vostrel::PidfdProcessWatch exitWatch;
    vostrel::FilePreferences preferences(vostrel::FilePreferences::defaultFolder(),
                                         vostrel::FilePreferences::defaultSessionFolder());

    auto engine =
        vostrel::MouseEngine::create({scheduler, *tap, *sink, workspace, accessibility, process,
                                      exitWatch, preferences, vostrel::pipeLinkOpener(scheduler)});
    running = engine;
    engine->launch(arguments);
    if (!engine->ended()) QCoreApplication::exec();
    return 0;
}
