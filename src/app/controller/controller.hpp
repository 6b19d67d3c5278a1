#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "link/engine_message.hpp"
#include "model/config.hpp"
#include "platform/process_watch.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

class AccessibilitySettings;
class DesktopSession;
class Devices;
class DockPolicy;
class EngineLauncher;
class EngineLinks;
class FileDialogs;
class FileManager;
class HostLink;
class LoginItem;
class Preferences;
class SleepWake;

// Everything the controller reaches outside itself. All must outlive the controller.
struct ControllerPorts {
    Scheduler& scheduler;
    Preferences& preferences;
    EngineLinks& links;
    EngineLauncher& launcher;
    ProcessWatch& processes;
    Devices& devices;
    DesktopSession& workspace;
    SleepWake& power;
    LoginItem& loginItem;
    DockPolicy& dock;
    AccessibilitySettings& accessibility;
    FileDialogs& dialogs;
    FileManager& fileManager;
    // The main program's application folder ("…/Vostrel.app") and its own process number.
    std::string bundle;
    int process = 0;
};

// The main program's one controller: the state every view shows, configuration editing,
// engine supervision, button detection, the Space diagnostic and profile transfer.
// Main thread only.
class Controller : public QObject {
    Q_OBJECT

    Q_PROPERTY(QString message READ message WRITE setMessage NOTIFY messageChanged)
    Q_PROPERTY(bool launch READ launch NOTIFY launchChanged)
    Q_PROPERTY(QString device READ device NOTIFY deviceChanged)
    Q_PROPERTY(int step READ step WRITE setStep NOTIFY stepChanged)
    Q_PROPERTY(bool showing READ showing WRITE setShowing NOTIFY showingChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(QString spaceDiagnostic READ spaceDiagnostic NOTIFY spaceDiagnosticChanged)
    Q_PROPERTY(QString diagnostic READ diagnostic NOTIFY diagnosticChanged)
    Q_PROPERTY(QList<int> found READ found WRITE setFound NOTIFY foundChanged)
    Q_PROPERTY(bool detecting READ detecting WRITE setDetecting NOTIFY detectingChanged)
    Q_PROPERTY(AccessState access READ access NOTIFY accessChanged)
    Q_PROPERTY(QString accessText READ accessText NOTIFY accessChanged)
    Q_PROPERTY(int selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(QList<int> pressed READ pressed NOTIFY pressedChanged)
    Q_PROPERTY(QList<int> seen READ seen NOTIFY seenChanged)
    Q_PROPERTY(QString active READ active NOTIFY activeChanged)
    // Why the frontmost application cannot be known (application profiles do not apply), or
    // empty.
    Q_PROPERTY(QString frontmostProblem READ frontmostProblem NOTIFY frontmostProblemChanged)
    Q_PROPERTY(QString editing READ editing WRITE setEditing NOTIFY editingChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY accessChanged)
    Q_PROPERTY(QList<int> buttons READ buttons NOTIFY buttonsChanged)

public:
    // The engine's permission and listener state, in this order.
    enum class AccessState { offline, denied, unavailable, active };
    Q_ENUM(AccessState)

    // The status line of a state.
    [[nodiscard]] Q_INVOKABLE static QString text(AccessState state);
    // What the status lines show for a state: the X11 input back end needs no permission, so
    // the texts speak of input access, not of a privacy setting.
    [[nodiscard]] static QString screenText(AccessState state);
    // Exactly one of the four status lines gives its state.
    [[nodiscard]] static std::optional<AccessState> accessState(const QString& text);
    // Denied without asking `start` when not trusted; otherwise active exactly when the
    // listener runs.
    [[nodiscard]] static AccessState check(bool trusted, const std::function<bool()>& start);

    // `config` is the stored configuration to start with.
    Controller(ControllerPorts ports, Config config, QObject* parent = nullptr);
    ~Controller() override;

    [[nodiscard]] QString message() const { return message_; }
    void setMessage(const QString& value);
    [[nodiscard]] bool launch() const { return launch_; }
    [[nodiscard]] QString device() const { return device_; }
    [[nodiscard]] int step() const { return step_; }
    void setStep(int value);
    [[nodiscard]] bool showing() const { return showing_; }
    // Change action: tells the engine whether the settings window is on screen.
    void setShowing(bool value);
    [[nodiscard]] QString page() const { return page_; }
    void setPage(const QString& value);
    [[nodiscard]] QString spaceDiagnostic() const { return spaceDiagnostic_; }
    [[nodiscard]] std::optional<std::string> pendingSpace() const { return pendingSpace_; }
    [[nodiscard]] QString diagnostic() const { return diagnostic_; }
    [[nodiscard]] QList<int> found() const { return found_; }
    void setFound(const QList<int>& value);
    [[nodiscard]] const Config& config() const { return config_; }
    // Every change of the configuration, from any view, is one call of this. Runs the change
    // action every time, also for an equal value.
    void setConfig(Config value);
    [[nodiscard]] bool detecting() const { return detecting_; }
    // Runs the detection change action every time.
    void setDetecting(bool value);
    // How the detection line names a button: as the engine's input back end numbers it.
    enum class ButtonNaming { x11, evdev };
    void setButtonNaming(ButtonNaming value);
    [[nodiscard]] AccessState access() const { return access_; }
    [[nodiscard]] QString accessText() const { return screenText(access_); }
    // What the system says keeps the engine from its input access, empty when nothing.
    [[nodiscard]] QString accessProblem() const;
    // The commands that fix it, one a line; and how the engine gets its access here.
    [[nodiscard]] QStringList accessCommands() const;
    [[nodiscard]] QString accessAbout() const;
    [[nodiscard]] int selected() const { return selected_; }
    void setSelected(int value);
    [[nodiscard]] QList<int> pressed() const;
    [[nodiscard]] QList<int> seen() const;
    [[nodiscard]] QString active() const { return active_; }
    [[nodiscard]] QString frontmostProblem() const { return frontmostProblem_; }
    [[nodiscard]] QString editing() const { return editing_; }
    void setEditing(const QString& value);
    // True exactly when access is active.
    [[nodiscard]] bool ready() const { return access_ == AccessState::active; }
    // Ascending, without repeats: seen, the side buttons and every rule key's button.
    [[nodiscard]] QList<int> buttons() const;

    // Supervision state, for the shell and for tests.
    [[nodiscard]] bool linked() const { return link_ != nullptr; }
    [[nodiscard]] bool monitored() const { return engineMonitor_ != nullptr; }
    [[nodiscard]] bool retrying() const { return accessRetry_.pending(); }
    // The folder of the open link, empty when there is none.
    [[nodiscard]] std::string linkFolder() const;

    // The link's message callback: one message from the engine.
    void handleEngine(const EngineMessage& message);

    // Closing the settings window never quits the program.
    [[nodiscard]] Q_INVOKABLE static bool applicationShouldTerminateAfterLastWindowClosed() {
        return false;
    }

public Q_SLOTS:
    void sync();
    void setDock();
    void cancel();
    void reset();
    void restore(int button);
    void login(bool enable);

    void applicationDidFinishLaunching();
    // Quitting by the panel's command or by the system; safe to call more than once.
    void applicationWillTerminate();
    void applicationDidBecomeActive();

    void startEngine();
    void stopEngine();
    void engineFailed(const QString& text);
    void checkAgain();
    void permission();
    void refresh();
    void sleeping();
    void wake();
    void spaceChanged();

    // Export (false) or import (true) of the whole configuration through the file dialogs.
    void transfer(bool importing);
    // A new application profile, empty or a copy of the profile being edited.
    void profile(bool copy);
    // Shows the engine program in the file manager.
    void revealEngine();

Q_SIGNALS:
    void messageChanged();
    // Each non-empty text given to `message`, even when it equals the one already there.
    void messagePosted(const QString& text);
    // The engine's emergency pause fired (after `config` became paused).
    void emergencyPaused();
    void launchChanged();
    void deviceChanged();
    void stepChanged();
    void showingChanged();
    void pageChanged();
    void spaceDiagnosticChanged();
    void diagnosticChanged();
    void foundChanged();
    void configChanged();
    void detectingChanged();
    void accessChanged();
    void selectedChanged();
    void pressedChanged();
    void seenChanged();
    void activeChanged();
    void frontmostProblemChanged();
    void editingChanged();
    void buttonsChanged();

private:
    [[nodiscard]] QString inputName(int number) const;
    void send(const EngineMessage& message);
    void setLaunchFromStatus();
    void setDevice(const QString& value);
    void setAccess(AccessState value);
    void setActive(const QString& value);
    void setDiagnostic(const QString& value);
    void setSpaceDiagnostic(const QString& value);
    void setPressed(std::set<int> value);
    void setSeen(std::set<int> value);
    // Stores the configuration; false when it did not reach the disk (the message says why).
    bool save();
    // The body of setConfig; false when the save did not reach the disk.
    bool commit(Config value);
    void engineStarted(unsigned start, std::optional<int> process,
                       std::optional<std::string> error);
    void devicesChanged(const std::string& line);
    void reap(int process);
    // Sets access offline with the alert that describes it; the alert goes when the state does.
    void goOffline(const QString& text);
    void scheduleProbe();
    void probe();
    void expectAnswer();
    // SIGKILL for the running engine, which is then only reaped.
    void killEngine();
    // The engine can answer nothing: end it, show it stopped, and start a new one.
    void engineHung();
    void scheduleRetry(int remaining);
    void retry(int remaining);
    void button(std::int64_t number, bool down);
    template <class F>
    void keepingButtons(F&& change);
    void spaceRequested(int code);
    [[nodiscard]] std::string helperBundle() const;

    ControllerPorts ports_;
    // Lets callbacks from timers and the launcher find out that the controller is gone.
    std::shared_ptr<Controller*> self_;

    QString message_;
    bool launch_ = false;
    QString device_ = QStringLiteral("Checking mouse…");
    int step_ = 0;
    bool showing_ = false;
    QString page_ = QStringLiteral("Mouse");
    QString spaceDiagnostic_;
    std::optional<std::string> pendingSpace_;
    static constexpr const char* idleDiagnostic = "Press a button to identify it.";
    QString diagnostic_ = QString::fromLatin1(idleDiagnostic);
    // The buttons pressed since the walkthrough's step last changed: a release without its
    // press there (the click on Continue) says nothing.
    std::set<int> heard_;
    // The application ids seen in front this run, in the order first seen.
    static constexpr std::size_t maxSeenInFront = 64;
    std::vector<std::string> seenInFront_;
    QList<int> found_;
    std::unique_ptr<HostLink> link_;
    std::unique_ptr<ProcessWatch::Handle> engineMonitor_;
    // The running engine's process number, present with engineMonitor_.
    std::optional<int> engineProcess_;
    // The look at the engine's process state, and how many looks in a row found it stopped.
    Timer probe_;
    int stoppedLooks_ = 0;
    // Due when a check, wake or request has gone unanswered too long.
    Timer answer_;
    // When engines that could not answer were replaced, for the bound on doing so.
    std::deque<TimePoint> restarts_;
    // The message shown with the offline state; cleared with the state.
    QString offlineAlert_;
    // Engines started for a link closed before their start was reported: watched only so that
    // they are reaped when they end.
    std::map<int, std::unique_ptr<ProcessWatch::Handle>> orphans_;
    Config config_;
    bool detecting_ = false;
    ButtonNaming naming_ = ButtonNaming::x11;
    AccessState access_ = AccessState::denied;
    Timer accessRetry_;
    int selected_ = 3;
    std::set<int> pressed_;
    std::set<int> seen_{0, 1, 2, 3, 4};
    QString active_ = QStringLiteral("*");
    QString frontmostProblem_;
    QString editing_ = QStringLiteral("*");
    // Counts engine starts, so a late start report for a link already closed is ignored.
    unsigned start_ = 0;
    unsigned spaceRequests_ = 0;
    bool launched_ = false;
    bool terminated_ = false;
};

}  // namespace vostrel
