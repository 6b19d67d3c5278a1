// Engine supervision and the access state: starting, watching and stopping the engine, and
// what each of its messages does.
#include "app/controller/supervision.hpp"

#include <QCoreApplication>

#include <type_traits>
#include <utility>

#include "app/controller/engine_links.hpp"
#include "app/controller/weakly.hpp"
#include "platform/accessibility_settings.hpp"
#include "platform/engine_launcher.hpp"
#include "platform/file_manager.hpp"

namespace vostrel {

namespace {

constexpr const char* stoppedDuringStartup = "Vostrel Mouse stopped during startup.";
constexpr const char* stopped = "Vostrel Mouse stopped. Click Check Again to restart it.";
constexpr int retryRounds = 30;

// An engine that can answer nothing freezes the pointer at its next grabbed press. A stopped
// process is seen from outside without waking it (an idle engine costs nothing) and let run
// again; only one still stopped at the next look (a tracer holds it) is replaced, so a
// tracer's brief stop does not count.
constexpr auto probeInterval = std::chrono::milliseconds(500);
constexpr int stoppedLooksToEnd = 2;
// A running engine answers every check, wake and request with a status. Opening a location
// holds its main thread while the desktop starts the handler, which can take D-Bus's 25 s more
// than once, so only a far longer silence counts as hung; a paced sequence runs on timers and
// never holds the main thread. The tap answers the server on its own thread meanwhile.
constexpr auto answerDeadline = std::chrono::seconds(90);
// Engines that could not answer are replaced at most this often; after that it waits for
// Check Again, so an engine that keeps hanging cannot make a restart loop.
constexpr std::size_t restartsAllowed = 3;
constexpr auto restartWindow = std::chrono::minutes(10);

}  // namespace

QString EngineSupervisor::text(AccessState state) {
    switch (state) {
        case AccessState::offline:
            return QStringLiteral("Vostrel Mouse unavailable");
        case AccessState::denied:
            return QStringLiteral("Allow Vostrel Mouse in Accessibility");
        case AccessState::unavailable:
            return QStringLiteral("Accessibility granted · Mouse listener unavailable");
        case AccessState::active:
            return QStringLiteral("Accessibility enabled");
    }
    return {};
}

QString EngineSupervisor::screenText(AccessState state) {
    switch (state) {
        case AccessState::offline:
            return QCoreApplication::translate("Controller", "Vostrel Mouse unavailable");
        case AccessState::denied:
            return QCoreApplication::translate("Controller", "Vostrel Mouse has no input access");
        case AccessState::unavailable:
            return QCoreApplication::translate("Controller",
                                               "Input access granted · Mouse listener unavailable");
        case AccessState::active:
            return QCoreApplication::translate("Controller", "Input access enabled");
    }
    return {};
}

std::optional<EngineSupervisor::AccessState> EngineSupervisor::accessState(const QString& text) {
    for (auto state :
         {AccessState::offline, AccessState::denied, AccessState::unavailable, AccessState::active})
        if (EngineSupervisor::text(state) == text) return state;
    return std::nullopt;
}

EngineSupervisor::AccessState EngineSupervisor::check(bool trusted,
                                                      const std::function<bool()>& start) {
    if (!trusted) return AccessState::denied;
    return start() ? AccessState::active : AccessState::unavailable;
}

EngineSupervisor::EngineSupervisor(Ports ports, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), self_(std::make_shared<EngineSupervisor*>(this)) {}

EngineSupervisor::~EngineSupervisor() {
    // Nothing that still holds the supervisor weakly may reach it from here on.
    self_.reset();
    accessRetry_.cancel();
    // The link folder is this program's: it never outlives the supervisor.
    stopEngine();
}

void EngineSupervisor::setAccess(AccessState value) {
    if (access_ == value) return;
    // The alert that told why the engine was offline is stale once it is not.
    if (access_ == AccessState::offline && !offlineAlert_.isEmpty())
        emit alertWithdrawn(std::exchange(offlineAlert_, QString()));
    access_ = value;
    emit accessChanged();
}

std::string EngineSupervisor::linkFolder() const {
    return link_ ? link_->folder() : std::string();
}

void EngineSupervisor::send(const EngineMessage& message) {
    if (!link_) return;
    link_->send(message);
    // These three are answered with a status.
    if (message.as<EngineMessage::Check>() || message.as<EngineMessage::Wake>() ||
        message.as<EngineMessage::Request>())
        expectAnswer();
}

void EngineSupervisor::cancel() {
    send(EngineMessage::reset());
    emit pressesLost();
}

void EngineSupervisor::settingsSaved() {
    send(EngineMessage::settings());
}

void EngineSupervisor::setVisible(bool value) {
    visible_ = value;
    send(EngineMessage::visible(value));
}

void EngineSupervisor::setDetect(bool value) {
    detect_ = value;
    send(EngineMessage::detect(value));
    cancel();
}

std::string EngineSupervisor::helperBundle() const {
    return ports_.bundle + "/Contents/Helpers/Vostrel Mouse.app";
}

void EngineSupervisor::shutDown() {
    stopEngine();
    accessRetry_.cancel();
}

void EngineSupervisor::startEngine() {
    if (link_) return;
    auto opened = ports_.links.open(weakly(
        self_, [](EngineSupervisor& c, const EngineMessage& message) { c.handleEngine(message); }));
    if (!opened) {
        stopEngine();
        goOffline(QString::fromStdString(opened.error().description));
        return;
    }
    link_ = std::move(opened.value().link);
    const unsigned start = ++start_;
    // The report may come on any thread; everything after it happens on the main thread.
    Scheduler& scheduler = ports_.scheduler;
    auto report =
        weakly(self_, [start](EngineSupervisor& c, const EngineLauncher::Outcome& outcome) {
            c.engineStarted(start, outcome.process, outcome.error);
        });
    ports_.launcher.launch(
        helperBundle(), {"--vostrel", std::to_string(ports_.process), opened.value().name},
        [&scheduler, report](EngineLauncher::Outcome outcome) {
            scheduler.post([report, outcome = std::move(outcome)] { report(outcome); });
        });
}

void EngineSupervisor::engineStarted(unsigned start, std::optional<int> process,
                                     std::optional<std::string> error) {
    // A report for an engine whose link was closed meanwhile: that engine was sent stop and its
    // folder is gone; the current link is none of its business.
    if (start != start_ || !link_ || engineMonitor_) {
        if (process) reap(*process);
        return;
    }
    if (!process) {
        engineFailed(QString::fromStdString(error.value_or(stoppedDuringStartup)));
        return;
    }
    auto monitor = ports_.processes.watch(*process, weakly(self_, [start](EngineSupervisor& c) {
        if (start == c.start_) c.engineFailed(QString::fromUtf8(stopped));
    }));
    if (!monitor) {
        engineFailed(QString::fromUtf8(stoppedDuringStartup));
        return;
    }
    engineMonitor_ = std::move(monitor);
    engineProcess_ = process;
    scheduleProbe();
    send(EngineMessage::visible(visible_));
    send(EngineMessage::detect(detect_));
    send(EngineMessage::check());
}

void EngineSupervisor::reap(int process) {
    auto watch = ports_.processes.watch(
        process, weakly(self_, [process](EngineSupervisor& c) { c.orphans_.erase(process); }));
    if (watch) orphans_[process] = std::move(watch);
}

void EngineSupervisor::stopEngine() {
    probe_.cancel();
    answer_.cancel();
    stoppedLooks_ = 0;
    // A stopped engine cannot take the stop below and would keep its grabs.
    if (engineMonitor_ && engineMonitor_->stopped()) killEngine();
    engineMonitor_.reset();
    engineProcess_.reset();
    if (link_) link_->closeHost();
    link_.reset();
}

void EngineSupervisor::engineFailed(const QString& text) {
    stopEngine();
    goOffline(text);
}

void EngineSupervisor::goOffline(const QString& text) {
    setAccess(AccessState::offline);
    emit alert(text);
    offlineAlert_ = text;
}

void EngineSupervisor::scheduleProbe() {
    probe_ = ports_.scheduler.after(probeInterval,
                                    weakly(self_, [](EngineSupervisor& c) { c.probe(); }));
}

void EngineSupervisor::probe() {
    if (!engineMonitor_) return;
    stoppedLooks_ = engineMonitor_->stopped() ? stoppedLooks_ + 1 : 0;
    if (stoppedLooks_ >= stoppedLooksToEnd) return engineHung();
    // Killed, an engine holding a press at its grab would drop it there and its release would
    // reach the window alone; let run, it answers the server, and both or neither arrive.
    if (stoppedLooks_ > 0) engineMonitor_->resume();
    scheduleProbe();
}

void EngineSupervisor::expectAnswer() {
    if (!engineMonitor_ || answer_.pending()) return;
    answer_ = ports_.scheduler.after(answerDeadline,
                                     weakly(self_, [](EngineSupervisor& c) { c.engineHung(); }));
}

void EngineSupervisor::killEngine() {
    if (!engineMonitor_ || !engineProcess_) return;
    engineMonitor_->kill();
    // Its end is no longer news, only something to reap.
    engineMonitor_.reset();
    reap(*std::exchange(engineProcess_, std::nullopt));
}

void EngineSupervisor::engineHung() {
    if (!engineMonitor_) return;
    // The server drops a killed client's grabs, which frees the pointer.
    killEngine();
    engineFailed(QString::fromUtf8(stopped));

    const TimePoint now = ports_.scheduler.now();
    while (!restarts_.empty() && now - restarts_.front() >= restartWindow) restarts_.pop_front();
    if (restarts_.size() >= restartsAllowed) return;
    restarts_.push_back(now);
    checkAgain();
}

void EngineSupervisor::handleEngine(const EngineMessage& message) {
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, EngineMessage::Status>) {
                answer_.cancel();
                const bool listening = m.listening;
                setAccess(check(m.trusted, [listening] { return listening; }));
                if (!ready()) emit pressesLost();
            } else if constexpr (std::is_same_v<M, EngineMessage::Button>) {
                emit buttonReported(m.number, m.down);
            } else if constexpr (std::is_same_v<M, EngineMessage::Dragged>) {
                const std::string_view name = rawValue(m.direction);
                emit buttonDragged(m.number,
                                   QString::fromLatin1(name.data(), qsizetype(name.size())));
            } else if constexpr (std::is_same_v<M, EngineMessage::SpaceRequested>) {
                emit spaceRequested(m.code);
            } else if constexpr (std::is_same_v<M, EngineMessage::Error>) {
                emit alert(QString::fromStdString(m.text));
            } else if constexpr (std::is_same_v<M, EngineMessage::Paused>) {
                emit paused();
            }
            // The nine messages to the engine only travel the other way.
        },
        message.value);
}

void EngineSupervisor::checkAgain() {
    if (access_ == AccessState::offline) startEngine();
    refresh();
    accessRetry_.cancel();
    if (access_ == AccessState::active) return;
    scheduleRetry(retryRounds);
}

void EngineSupervisor::scheduleRetry(int remaining) {
    accessRetry_ = ports_.scheduler.after(
        seconds(1), weakly(self_, [remaining](EngineSupervisor& c) { c.retry(remaining); }));
}

void EngineSupervisor::retry(int remaining) {
    if (access_ == AccessState::active || !visible_) return;
    refresh();
    if (remaining > 1) scheduleRetry(remaining - 1);
}

void EngineSupervisor::permission() {
    send(EngineMessage::request());
    checkAgain();
    if (access_ == AccessState::denied) ports_.accessibility.open();
}

void EngineSupervisor::refresh() {
    send(EngineMessage::check());
    emit refreshed();
}

void EngineSupervisor::sleeping() {
    send(EngineMessage::sleep());
    cancel();
}

void EngineSupervisor::wake() {
    send(EngineMessage::wake());
    refresh();
}

void EngineSupervisor::revealEngine() {
    ports_.fileManager.reveal(helperBundle());
}

QString EngineSupervisor::accessProblem() const {
    const auto problem = ports_.accessibility.problem();
    return problem ? QString::fromStdString(*problem) : QString();
}

QStringList EngineSupervisor::accessCommands() const {
    QStringList commands;
    for (const auto& command : ports_.accessibility.commands())
        commands.append(QString::fromStdString(command));
    return commands;
}

QString EngineSupervisor::accessAbout() const {
    return QString::fromStdString(ports_.accessibility.about());
}

}  // namespace vostrel
