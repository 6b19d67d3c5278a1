#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "link/engine_message.hpp"
#include "platform/process_watch.hpp"
#include "platform/scheduler.hpp"

namespace vostrel {

class AccessibilitySettings;
class EngineLauncher;
class EngineLinks;
class FileManager;
class HostLink;

// The engine's supervision: its start, link and process watch, the looks that find it
// stopped, the answers it owes, its restarts and the orphans to reap; and the access state its
// status gives. Main thread only.
class EngineSupervisor : public QObject {
    Q_OBJECT

    Q_PROPERTY(AccessState access READ access NOTIFY accessChanged)
    Q_PROPERTY(QString accessText READ accessText NOTIFY accessChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY accessChanged)

public:
    // The engine's permission and listener state, in this order.
    enum class AccessState { offline, denied, unavailable, active };
    Q_ENUM(AccessState)

    // Everything the supervisor reaches outside itself. All must outlive it.
    struct Ports {
        Scheduler& scheduler;
        EngineLinks& links;
        EngineLauncher& launcher;
        ProcessWatch& processes;
        AccessibilitySettings& accessibility;
        FileManager& fileManager;
        // The main program's application folder ("…/Vostrel.app") and its own process number.
        std::string bundle;
        int process = 0;
    };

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

    explicit EngineSupervisor(Ports ports, QObject* parent = nullptr);
    ~EngineSupervisor() override;

    [[nodiscard]] AccessState access() const { return access_; }
    [[nodiscard]] QString accessText() const { return screenText(access_); }
    // True exactly when access is active.
    [[nodiscard]] bool ready() const { return access_ == AccessState::active; }
    // What the system says keeps the engine from its input access, empty when nothing.
    [[nodiscard]] QString accessProblem() const;
    // The commands that fix it, one a line; and how the engine gets its access here.
    [[nodiscard]] QStringList accessCommands() const;
    [[nodiscard]] QString accessAbout() const;

    // Supervision state, for the shell and for tests.
    [[nodiscard]] bool linked() const { return link_ != nullptr; }
    [[nodiscard]] bool monitored() const { return engineMonitor_ != nullptr; }
    [[nodiscard]] bool retrying() const { return accessRetry_.pending(); }
    // The folder of the open link, empty when there is none.
    [[nodiscard]] std::string linkFolder() const;

    // The link's message callback: one message from the engine.
    void handleEngine(const EngineMessage& message);

public Q_SLOTS:
    void startEngine();
    void stopEngine();
    // The program quits: the engine stopped, and no more looks at the access.
    void shutDown();
    void engineFailed(const QString& text);
    void checkAgain();
    void permission();
    void refresh();
    void sleeping();
    void wake();
    // The engine forgets what it holds, and the window with it.
    void cancel();
    // Tells the engine the configuration was saved.
    void settingsSaved();
    // Tells the engine whether the settings window is on screen; sent again to a new engine.
    void setVisible(bool value);
    // Tells the engine whether it reports every button; sent again to a new engine.
    void setDetect(bool value);
    // Shows the engine program in the file manager.
    void revealEngine();

Q_SIGNALS:
    void accessChanged();
    // After each look at the engine and the desktop (Check Again, wake, a new mouse).
    void refreshed();
    // Whatever the window showed held is no longer.
    void pressesLost();
    // A text for the message line; one withdrawn once it no longer holds.
    void alert(const QString& text);
    void alertWithdrawn(const QString& text);
    // What the engine reports.
    void buttonReported(std::int64_t number, bool down);
    // During detection a held button's motion crossed the drag distance; `direction` is one of
    // the four drags' stored names ("Drag left").
    void buttonDragged(std::int64_t number, const QString& direction);
    void spaceRequested(int code);
    void paused();

private:
    void send(const EngineMessage& message);
    void setAccess(AccessState value);
    void engineStarted(unsigned start, std::optional<int> process,
                       std::optional<std::string> error);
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
    [[nodiscard]] std::string helperBundle() const;

    Ports ports_;
    // Lets callbacks from timers and the launcher find out that the supervisor is gone.
    std::shared_ptr<EngineSupervisor*> self_;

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
    // The message shown with the offline state; withdrawn with the state.
    QString offlineAlert_;
    // Engines started for a link closed before their start was reported: watched only so that
    // they are reaped when they end.
    std::map<int, std::unique_ptr<ProcessWatch::Handle>> orphans_;
    AccessState access_ = AccessState::denied;
    Timer accessRetry_;
    // What a newly started engine is told first.
    bool visible_ = false;
    bool detect_ = false;
    // Counts engine starts, so a late start report for a link already closed is ignored.
    unsigned start_ = 0;
};

}  // namespace vostrel
