// Engine supervision and the access state: starting, watching and stopping the engine, and
// what each of its messages does.
#include <type_traits>
#include <utility>

#include "app/controller/controller.hpp"
#include "app/controller/engine_links.hpp"
#include "app/controller/weakly.hpp"
#include "platform/accessibility_settings.hpp"
#include "platform/desktop_session.hpp"
#include "platform/devices.hpp"
#include "platform/engine_launcher.hpp"
#include "platform/file_manager.hpp"
#include "platform/sleep_wake.hpp"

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

std::string Controller::helperBundle() const {
    return ports_.bundle + "/Contents/Helpers/Vostrel Mouse.app";
}

void Controller::applicationDidFinishLaunching() {
    if (launched_) return;
    launched_ = true;
    ports_.devices.setChanged(
        weakly(self_, [](Controller& c, const std::string& line) { c.devicesChanged(line); }));
    ports_.devices.start();
    if (!config_.sides.empty()) setSelected(static_cast<int>(config_.sides.front()));
    setDock();
    startEngine();
    ports_.workspace.setHandlers(weakly(self_, [](Controller& c) { c.spaceChanged(); }),
                                 weakly(self_, [](Controller& c) { c.refresh(); }));
    ports_.workspace.start();
    ports_.power.setHandlers(weakly(self_, [](Controller& c) { c.sleeping(); }),
                             weakly(self_, [](Controller& c) { c.wake(); }));
    ports_.power.start();
    refresh();
}

void Controller::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    ports_.devices.stop();
    stopEngine();
    ports_.workspace.stop();
    ports_.power.stop();
    accessRetry_.cancel();
}

void Controller::applicationDidBecomeActive() {
    checkAgain();
}

void Controller::devicesChanged(const std::string& line) {
    setDevice(QString::fromStdString(line));
    cancel();
    refresh();
}

void Controller::startEngine() {
    if (link_) return;
    auto opened = ports_.links.open(weakly(
        self_, [](Controller& c, const EngineMessage& message) { c.handleEngine(message); }));
    if (!opened) {
        stopEngine();
        goOffline(QString::fromStdString(opened.error().description));
        return;
    }
    link_ = std::move(opened.value().link);
    const unsigned start = ++start_;
    // The report may come on any thread; everything after it happens on the main thread.
    Scheduler& scheduler = ports_.scheduler;
    auto report = weakly(self_, [start](Controller& c, const EngineLauncher::Outcome& outcome) {
        c.engineStarted(start, outcome.process, outcome.error);
    });
    ports_.launcher.launch(
        helperBundle(), {"--vostrel", std::to_string(ports_.process), opened.value().name},
        [&scheduler, report](EngineLauncher::Outcome outcome) {
            scheduler.post([report, outcome = std::move(outcome)] { report(outcome); });
        });
}

void Controller::engineStarted(unsigned start, std::optional<int> process,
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
    auto monitor = ports_.processes.watch(*process, weakly(self_, [start](Controller& c) {
        if (start == c.start_) c.engineFailed(QString::fromUtf8(stopped));
    }));
    if (!monitor) {
        engineFailed(QString::fromUtf8(stoppedDuringStartup));
        return;
    }
    engineMonitor_ = std::move(monitor);
    engineProcess_ = process;
    scheduleProbe();
    send(EngineMessage::visible(showing_));
    send(EngineMessage::detect(detecting_));
    send(EngineMessage::check());
}

void Controller::reap(int process) {
    auto watch = ports_.processes.watch(
        process, weakly(self_, [process](Controller& c) { c.orphans_.erase(process); }));
    if (watch) orphans_[process] = std::move(watch);
}

void Controller::stopEngine() {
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

void Controller::engineFailed(const QString& text) {
    stopEngine();
    goOffline(text);
}

void Controller::goOffline(const QString& text) {
    setAccess(AccessState::offline);
    setMessage(text);
    offlineAlert_ = text;
}

void Controller::scheduleProbe() {
    probe_ = ports_.scheduler.after(probeInterval, weakly(self_, [](Controller& c) { c.probe(); }));
}

void Controller::probe() {
    if (!engineMonitor_) return;
    stoppedLooks_ = engineMonitor_->stopped() ? stoppedLooks_ + 1 : 0;
    if (stoppedLooks_ >= stoppedLooksToEnd) return engineHung();
    // Killed, an engine holding a press at its grab would drop it there and its release would
    // reach the window alone; let run, it answers the server, and both or neither arrive.
    if (stoppedLooks_ > 0) engineMonitor_->resume();
    scheduleProbe();
}

void Controller::expectAnswer() {
    if (!engineMonitor_ || answer_.pending()) return;
    answer_ = ports_.scheduler.after(answerDeadline,
                                     weakly(self_, [](Controller& c) { c.engineHung(); }));
}

void Controller::killEngine() {
    if (!engineMonitor_ || !engineProcess_) return;
    engineMonitor_->kill();
    // Its end is no longer news, only something to reap.
    engineMonitor_.reset();
    reap(*std::exchange(engineProcess_, std::nullopt));
}

void Controller::engineHung() {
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

void Controller::handleEngine(const EngineMessage& message) {
    std::visit(
        [this](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, EngineMessage::Status>) {
                answer_.cancel();
                const bool listening = m.listening;
                setAccess(check(m.trusted, [listening] { return listening; }));
                if (!ready()) setPressed({});
            } else if constexpr (std::is_same_v<M, EngineMessage::Button>) {
                button(m.number, m.down);
            } else if constexpr (std::is_same_v<M, EngineMessage::SpaceRequested>) {
                spaceRequested(m.code);
            } else if constexpr (std::is_same_v<M, EngineMessage::Error>) {
                setMessage(QString::fromStdString(m.text));
            } else if constexpr (std::is_same_v<M, EngineMessage::Paused>) {
                Config next = config_;
                next.enabled = false;
                setConfig(std::move(next));
                emit emergencyPaused();
            }
            // The nine messages to the engine only travel the other way.
        },
        message.value);
}

void Controller::checkAgain() {
    if (access_ == AccessState::offline) startEngine();
    refresh();
    accessRetry_.cancel();
    if (access_ == AccessState::active) return;
    scheduleRetry(retryRounds);
}

void Controller::scheduleRetry(int remaining) {
    accessRetry_ = ports_.scheduler.after(
        seconds(1), weakly(self_, [remaining](Controller& c) { c.retry(remaining); }));
}

void Controller::retry(int remaining) {
    if (access_ == AccessState::active || !showing_) return;
    refresh();
    if (remaining > 1) scheduleRetry(remaining - 1);
}

void Controller::permission() {
    send(EngineMessage::request());
    checkAgain();
    if (access_ == AccessState::denied) ports_.accessibility.open();
}

void Controller::refresh() {
    setLaunchFromStatus();
    send(EngineMessage::check());
    sync();
}

void Controller::sleeping() {
    send(EngineMessage::sleep());
    cancel();
}

void Controller::wake() {
    send(EngineMessage::wake());
    refresh();
}

void Controller::revealEngine() {
    ports_.fileManager.reveal(helperBundle());
}

QString Controller::accessProblem() const {
    const auto problem = ports_.accessibility.problem();
    return problem ? QString::fromStdString(*problem) : QString();
}

QStringList Controller::accessCommands() const {
    QStringList commands;
    for (const auto& command : ports_.accessibility.commands())
        commands.append(QString::fromStdString(command));
    return commands;
}

QString Controller::accessAbout() const {
    return QString::fromStdString(ports_.accessibility.about());
}

}  // namespace vostrel
