#include "platform/wayland/kwin_tracker.hpp"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFile>
#include <QTimer>

namespace vostrel::wayland {
namespace {

const QString kwin = QStringLiteral("org.kde.KWin");
const QString scripting = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");

// Builds a message for KWin's scripting object without sending it, so each caller chooses between
// waiting for a reply through a watcher and sending with NoBlock.
QDBusMessage call(const QString& method, const QVariantList& arguments = {}) {
    auto message = QDBusMessage::createMethodCall(kwin, scripting, scriptingInterface, method);
    message.setArguments(arguments);
    return message;
}

}  // namespace

// The process number keeps programs apart: process 4711 gets "vostrel-focus-4711", which serves
// both as the script's name in KWin and as the stem of its file name.
KWinTracker::KWinTracker(QDBusConnection bus, AppIdResolver resolve, QString scriptFolder)
    : FocusTracker(std::move(resolve)),
      bus_(std::move(bus)),
      folder_(std::move(scriptFolder)),
      name_(QStringLiteral("vostrel-focus-%1").arg(::getpid())) {}

// Gives back the bus path, the loaded script and its file while the members that name them still
// exist. Does nothing if the tracker is not running.
KWinTracker::~KWinTracker() {
    stop();
}

// The text has two placeholders, %1 for the bus name and %2 for the object path, and each is
// filled wherever it occurs. The script reports the active window once as it starts, so the first
// report does not wait for a change of window. A missing name is sent as an empty string, which
// Activated() relies on.
QString KWinTracker::script(const QString& service) {
    // Plasma 6 names windows where Plasma 5 named clients. A moment with no active window
    // between two windows is not reported.
    return QStringLiteral(R"((function () {
    function report(window) {
        if (!window) return;
        callDBus("%1", "%2", "local.vostrel.Focus", "Activated",
                 String(window.desktopFileName || ""), String(window.resourceClass || ""));
    }
    if (workspace.currentDesktopChanged)
        workspace.currentDesktopChanged.connect(function () {
            callDBus("%1", "%2", "local.vostrel.Focus", "DesktopChanged");
        });
    if (workspace.windowActivated) {
        workspace.windowActivated.connect(report);
        report(workspace.activeWindow);
    } else {
        workspace.clientActivated.connect(report);
        report(workspace.activeClient);
    }
})();
)")
        .arg(service, QString::fromLatin1(path));
}

// Wraps one statement per action in a common frame. The frame sets done to true beforehand, so a
// body only has to set it to false when there is nothing to act on; the value then travels back
// with the token to Performed().
QString KWinTracker::actionScript(DesktopAction action, const QString& service,
                                  const QString& token) {
    // Plasma 6 names the active window where Plasma 5 named the active client.
    QString body;
    switch (action) {
        case DesktopAction::previousDesktop:
            body = QStringLiteral("workspace.slotSwitchDesktopPrevious();");
            break;
        case DesktopAction::nextDesktop:
            body = QStringLiteral("workspace.slotSwitchDesktopNext();");
            break;
        case DesktopAction::showDesktop:
            body = QStringLiteral(
                "if (typeof workspace.slotToggleShowDesktop === 'function') "
                "workspace.slotToggleShowDesktop(); "
                "else if ('showingDesktop' in workspace) "
                "workspace.showingDesktop = !workspace.showingDesktop; else done = false;");
            break;
        case DesktopAction::closeWindow:
            body = QStringLiteral("if (window) window.closeWindow(); else done = false;");
            break;
        case DesktopAction::minimize:
            body = QStringLiteral("if (window) window.minimized = true; else done = false;");
            break;
        case DesktopAction::fullScreen:
            body = QStringLiteral(
                "if (window && window.fullScreenable !== false) "
                "window.fullScreen = !window.fullScreen; else done = false;");
            break;
        // perform() sends these two to the global shortcuts before it builds a script, so this
        // branch only answers someone who asks for the text directly.
        case DesktopAction::missionControl:
        case DesktopAction::applicationWindows:
            body = QStringLiteral("done = false;");
            break;
    }
    return QStringLiteral(R"((function () {
    var window = workspace.activeWindow !== undefined ? workspace.activeWindow
                                                      : workspace.activeClient;
    var done = true;
    %1
    callDBus("%2", "%3", "local.vostrel.Focus", "Performed", "%4", done);
})();
)")
        .arg(body, service, QString::fromLatin1(path), token);
}

void KWinTracker::perform(DesktopAction action, Completion done) {
    if (action == DesktopAction::missionControl || action == DesktopAction::applicationWindows) {
        showOverview(action, std::move(done));
        return;
    }
    if (!running_) {
        done("KWin cannot be reached.");
        return;
    }
    const QString token = QStringLiteral("%1-action-%2").arg(name_).arg(++actions_);
    const QString file = folder_ + QStringLiteral("/") + token + QStringLiteral(".js");
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(actionScript(action, bus_.baseService(), token).toUtf8()) < 0) {
        done("The KWin script could not be written to " + folder_.toStdString() + ".");
        return;
    }
    out.close();
    pending_[token] = std::move(done);
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(call(QStringLiteral("loadScript"), {file, token}), 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, token](QDBusPendingCallWatcher* loading) {
                loading->deleteLater();
                QDBusPendingReply<int> reply = *loading;
                if (reply.isError() || reply.value() < 0) {
                    finish(token, "KWin did not load the command's script.");
                    return;
                }
                bus_.call(call(QStringLiteral("start")), QDBus::NoBlock);
            });
    // A script KWin never runs (or that never calls back) is a failure after a while.
    QTimer::singleShot(3000, this, [this, token] { finish(token, "KWin did not answer."); });
}

void KWinTracker::showOverview(DesktopAction overview, Completion done) {
    // Off in the settings, or a session without compositing.
    const QString effect = QString::fromLatin1(kwinOverviewEffect(overview));
    auto loaded = QDBusMessage::createMethodCall(kwin, QStringLiteral("/Effects"),
                                                 QStringLiteral("org.kde.kwin.Effects"),
                                                 QStringLiteral("isEffectLoaded"));
    loaded.setArguments({effect});
    loaded.setAutoStartService(false);
    auto* asking = new QDBusPendingCallWatcher(bus_.asyncCall(loaded, 3000), this);
    connect(
        asking, &QDBusPendingCallWatcher::finished, this,
        [this, overview, effect, done = std::move(done)](QDBusPendingCallWatcher* call) mutable {
            call->deleteLater();
            QDBusPendingReply<bool> reply = *call;
            if (reply.isError() && reply.error().type() != QDBusError::UnknownMethod &&
                reply.error().type() != QDBusError::UnknownObject) {
                done("KWin did not say whether its " + effect.toStdString() +
                     " effect is loaded (" + reply.error().message().toStdString() + ").");
                return;
            }
            if (!reply.isError() && !reply.value()) {
                done(kwinEffectOff(effect.toStdString()));
                return;
            }
            invokeShortcut(overview == DesktopAction::missionControl
                               ? QStringLiteral("Overview")
                               : QStringLiteral("ExposeClass"),
                           std::move(done));
        });
}

void KWinTracker::invokeShortcut(const QString& name, Completion done) {
    // KWin's own shortcuts for its overview effects, as on X11.
    auto invoke = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/kwin"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    invoke.setArguments({name});
    // Started with KWin or not at all: activating a stray daemon would take seconds.
    invoke.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(invoke, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<> reply = *call;
                if (reply.isError())
                    done("KWin did not show its overview (" +
                         reply.error().message().toStdString() + ").");
                else
                    done(std::nullopt);
            });
}

void KWinTracker::Performed(const QString& token, bool done) {
    if (done)
        finish(token, std::nullopt);
    else
        finish(token, "KWin has no window to act on.");
}

void KWinTracker::finish(const QString& token, std::optional<std::string> failure) {
    auto found = pending_.find(token);
    if (found == pending_.end()) return;
    Completion done = std::move(found->second);
    pending_.erase(found);
    bus_.call(call(QStringLiteral("unloadScript"), {token}), QDBus::NoBlock);
    QFile::remove(folder_ + QStringLiteral("/") + token + QStringLiteral(".js"));
    done(std::move(failure));
}

// The order matters: the object is exported before the script is loaded, since the script calls it
// as soon as it runs. Each failure returns with running_ still false, so start() can be tried
// again.
void KWinTracker::start() {
    if (running_) return;
    if (!bus_.isConnected()) {
        fail("The session bus could not be reached, so KWin cannot tell which window is active.");
        return;
    }
    // Exports just the slots marked scriptable. It fails when this connection already has an
    // object at the path, as with a second tracker in the same process.
    if (!bus_.registerObject(QString::fromLatin1(path), this,
                             QDBusConnection::ExportScriptableSlots)) {
        fail("Another part of Vostrel already follows KWin's active window.");
        return;
    }
    file_ = folder_ + QStringLiteral("/") + name_ + QStringLiteral(".js");
    QFile out(file_);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        out.write(script(bus_.baseService()).toUtf8()) < 0) {
        // Takes the export back, otherwise the next start() would find the path occupied by this
        // very object.
        bus_.unregisterObject(QString::fromLatin1(path));
        fail("The KWin script could not be written to " + folder_.toStdString() + ".");
        return;
    }
    out.close();
    // Set before load(), whose reply handler and retry timer both give up when it is false.
    running_ = true;
    clearProblem();
    attempts_ = 0;
    load();
}

void KWinTracker::load() {
    // Asked without waiting; a script of an earlier run of this process number goes first.
    bus_.call(call(QStringLiteral("unloadScript"), {name_}), QDBus::NoBlock);
    auto* watcher = new QDBusPendingCallWatcher(
        bus_.asyncCall(call(QStringLiteral("loadScript"), {file_, name_}), 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                QDBusPendingReply<int> reply = *done;
                // The tracker may have been stopped while the request was under way; its reply
                // then must neither retry nor report a problem.
                if (!running_) return;
                if (reply.isError()) {
                    // KWin takes its name on the bus a moment before it serves scripting, and
                    // may still be starting when Vostrel starts with the session.
                    const auto type = reply.error().type();
                    // Only errors that fit a KWin not yet ready are retried. The twentieth failure
                    // makes attempts_ 20 and is reported, so there are at most 19 pauses of 250
                    // ms, 4.75 seconds in all besides the replies themselves.
                    if ((type == QDBusError::UnknownObject || type == QDBusError::ServiceUnknown ||
                         type == QDBusError::UnknownMethod) &&
                        ++attempts_ < 20) {
                        QTimer::singleShot(250, this, [this] {
                            if (running_) load();
                        });
                        return;
                    }
                    loaded(false, reply.error().message());
                    return;
                }
                // The call itself worked, but a negative script number means KWin did not accept
                // the script. Zero counts as a valid number.
                if (reply.value() < 0) {
                    loaded(false, QStringLiteral("it refused it"));
                    return;
                }
                bus_.call(call(QStringLiteral("start")), QDBus::NoBlock);
                loaded(true, {});
            });
}

// Success needs no action, as start() has already cleared the problem. A failure is recorded and
// everything start() set up is undone, which makes a new start() possible.
void KWinTracker::loaded(bool ok, const QString& why) {
    if (ok) return;
    fail("KWin did not load Vostrel's window script (" + why.toStdString() + ").");
    stop();
}

void KWinTracker::stop() {
    if (!running_) return;
    // Cleared first, so load replies and script calls still on their way are ignored from here on.
    running_ = false;
    while (!pending_.empty()) finish(pending_.begin()->first, "KWin cannot be reached.");
    bus_.call(call(QStringLiteral("unloadScript"), {name_}), QDBus::NoBlock);
    bus_.unregisterObject(QString::fromLatin1(path));
    QFile::remove(file_);
}

// A call can still arrive from a script that KWin has not unloaded yet, and desktopChanged may
// have no listener.
void KWinTracker::DesktopChanged() {
    if (running_ && desktopChanged) desktopChanged();
}

void KWinTracker::Activated(const QString& desktopFileName, const QString& resourceClass) {
    if (!running_) return;
    // The desktop file name wins; the class is the fallback. An empty name with the class "editor"
    // reports "editor".
    const QString& id = desktopFileName.isEmpty() ? resourceClass : desktopFileName;
    report(id.toStdString());
}

}  // namespace vostrel::wayland
