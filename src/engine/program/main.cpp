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
#include "platform/evdev/backend.hpp"
#include "platform/evdev/evdev_event_sink.hpp"
#include "platform/evdev/evdev_event_tap.hpp"
#include "platform/evdev/evdev_input_trust.hpp"
#include "platform/evdev/input_access.hpp"
#include "platform/prefs/file_preferences.hpp"
#include "platform/proc/proc_process.hpp"
#include "platform/runtime/qt_scheduler.hpp"
#include "platform/session/desktop_for_session.hpp"
#include "platform/sinks/no_display_sink.hpp"
#include "platform/sinks/sink_on_demand.hpp"
#include "platform/wayland/session.hpp"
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

std::optional<std::string_view> variable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string_view(value);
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
    std::unique_ptr<vostrel::InputTrust> trust;
    vostrel::SinkOnDemand* evdevSink = nullptr;
    std::weak_ptr<vostrel::MouseEngine> running;
    // Another session in front: every mouse let go, the twins and the keyboard removed,
    // anything held released; back in front, all comes back as at a check.
    SessionFront session([&](bool front) {
        if (!evdevSink) return;
        auto engine = running.lock();
        if (!engine) return;
        if (!front) {
            engine->receive(vostrel::EngineMessage::sleep());
            evdevSink->away(true);
        } else {
            evdevSink->away(false);
            engine->receive(vostrel::EngineMessage::wake());
        }
    });
    if (evdev) {
        auto onDemand = std::make_unique<vostrel::SinkOnDemand>(
            [&devices]() -> std::unique_ptr<vostrel::EventSink> {
                std::string ignored;
                return vostrel::evdev::EvdevEventSink::open(ignored, devices);
            });
        trust = std::make_unique<vostrel::evdev::EvdevInputTrust>(
            devices, [&session] { return session.inFront(); }, *onDemand);
        evdevSink = onDemand.get();
        sink = std::move(onDemand);
        tap = std::make_unique<vostrel::evdev::EvdevEventTap>(std::chrono::milliseconds(1000),
                                                              devices);
    } else {
        sink = vostrel::x11::X11EventSink::open({}, ignored);
        trust = std::make_unique<vostrel::x11::X11InputTrust>(watch.get());
        tap = std::make_unique<vostrel::x11::X11EventTap>();
    }
    if (!sink) sink = std::make_unique<vostrel::NoDisplaySink>();
    auto workspace = vostrel::session::desktopForSession(
        vostrel::wayland::SessionEnvironment::fromProcess(), watch.get());
    vostrel::x11::X11Accessibility accessibility(watch.get());
    vostrel::ProcProcess process;
    vostrel::PidfdProcessWatch exitWatch;
    vostrel::FilePreferences preferences(vostrel::FilePreferences::defaultFolder(),
                                         vostrel::FilePreferences::defaultSessionFolder());

    auto engine = vostrel::MouseEngine::create({scheduler, *tap, *sink, *workspace, *trust,
                                                accessibility, process, exitWatch, preferences,
                                                vostrel::pipeLinkOpener(scheduler)});
    running = engine;
    engine->launch(arguments);
    if (!engine->ended()) QCoreApplication::exec();
    return 0;
}
