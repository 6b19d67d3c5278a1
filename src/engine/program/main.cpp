// Vostrel Mouse: the engine program. No window, no output; it serves the main program that
// started it and ends with it.

#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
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
    void postChord(const std::vector<vostrel::KeyEvent>&) override {}
    void postPreset(std::string_view, const vostrel::PresetEquivalent&) override {}
    void switchDesktop(vostrel::SpaceDirection) override {}
    bool postMedia(vostrel::MediaKey, bool) override { return false; }
    bool postClick(std::int64_t) override { return false; }
    bool postScroll(vostrel::ScrollDirection, std::int64_t) override { return false; }
};

// The evdev sink, made at the start and, failing that, when next needed until it can be:
// /dev/uinput may become writable only after the engine started (the udev rule put in place,
// then Check Again). Made at the start where it can be, since the compositor takes a while to
// open a new keyboard and what is typed on it before then is lost.
class EvdevSinkOnDemand final : public vostrel::EventSink {
public:
    explicit EvdevSinkOnDemand(vostrel::evdev::InputAccess& access) : access_(access) {
        (void)sink();
    }
    [[nodiscard]] std::uint64_t held() const override { return sink() ? sink()->held() : 0; }
    [[nodiscard]] bool makes(std::uint16_t code) const override {
        return sink() && sink()->makes(code);
    }
    [[nodiscard]] bool switchesSpaces() const override { return sink() != nullptr; }
    void postChord(const std::vector<vostrel::KeyEvent>& events) override {
        if (sink()) sink()->postChord(events);
    }
    void postPreset(std::string_view name, const vostrel::PresetEquivalent& equivalent) override {
        if (sink()) sink()->postPreset(name, equivalent);
    }
    void switchDesktop(vostrel::SpaceDirection direction) override {
        if (sink()) sink()->switchDesktop(direction);
    }
    bool postMedia(vostrel::MediaKey key, bool down) override {
        return sink() && sink()->postMedia(key, down);
    }
    bool postClick(std::int64_t button) override { return sink() && sink()->postClick(button); }
    bool postScroll(vostrel::ScrollDirection direction, std::int64_t notches) override {
        return sink() && sink()->postScroll(direction, notches);
    }

    // Access granted after the start: made at the check that finds it, still before a chord.
    void prepare() const { (void)sink(); }
    // While another session is in front the keyboard is removed, and made again after.
    void away(bool away) {
        std::lock_guard lock(making_);
        away_ = away;
        if (away) sink_.reset();
    }

private:
    vostrel::EventSink* sink() const {
        // The access check makes it on the main thread while the tap thread may send a chord.
        std::lock_guard lock(making_);
        if (!sink_ && !away_) {
            std::string ignored;
            sink_ = vostrel::evdev::EvdevEventSink::open(ignored, access_);
        }
        return sink_.get();
    }
    vostrel::evdev::InputAccess& access_;
    mutable std::mutex making_;
    bool away_ = false;  // guarded by making_
    mutable std::unique_ptr<vostrel::evdev::EvdevEventSink> sink_;
};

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
    EvdevEngineWorkspace(vostrel::EngineWorkspace& desktop, const EvdevSinkOnDemand* sink,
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
    const EvdevSinkOnDemand* sink_;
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
    if (evdev) {
        sink = std::make_unique<EvdevSinkOnDemand>(devices);
        tap = std::make_unique<vostrel::evdev::EvdevEventTap>(std::chrono::milliseconds(1000),
                                                              devices);
    } else {
        sink = vostrel::x11::X11EventSink::open({}, ignored);
        tap = std::make_unique<vostrel::x11::X11EventTap>();
    }
    if (!sink) sink = std::make_unique<NoDisplaySink>();
    auto desktop = makeWorkspace(watch.get());
    auto* evdevSink = dynamic_cast<EvdevSinkOnDemand*>(sink.get());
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
