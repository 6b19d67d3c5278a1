/*
 * Learns the active application from a GNOME Shell extension over D-Bus, and sends desktop
 * commands back the same way. start() subscribes to the extension's signals, installs the copy
 * that suits the running shell, then asks for the current application. The reply and later signals
 * go to report(), while a failed query records a problem, which turns commands off until the
 * extension is heard from. running_ marks the time between start() and stop(), and late replies to
 * the query are dropped by it.
 */
#include "platform/wayland/gnome_tracker.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QFile>

// Q_INIT_RESOURCE has to be used outside a namespace, hence this function up here. The call makes
// sure the resources are registered even when they are linked in from a static library.
static void initGnomeExtension() {
    Q_INIT_RESOURCE(gnome_extension);
    Q_INIT_RESOURCE(gnome_extension_icons);
}

namespace vostrel::wayland {
namespace {

const QString shell = QStringLiteral("org.gnome.Shell");
const QString path = QStringLiteral("/local/vostrel/Focus");
const QString interface = QStringLiteral("local.vostrel.Focus");

}  // namespace

GnomeTracker::GnomeTracker(QDBusConnection bus, AppIdResolver resolve, QString extensions)
    : FocusTracker(std::move(resolve)), bus_(std::move(bus)), extensions_(std::move(extensions)) {}

GnomeTracker::~GnomeTracker() {
    stop();
}

// Copies the extension out of the program's resources into its own directory under `extensions`.
// It stops with false at the first file that fails, and files already written stay. Running it
// again is cheap, as equal files are skipped.
bool GnomeTracker::install(const QString& extensions, int shellVersion) {
    initGnomeExtension();
    // Shells from 45 on load extensions as ES modules, so there are two forms: 47 takes the one
    // for 45, and 44 takes the one for 42.
    const QString form = shellVersion >= 45 ? QStringLiteral(":/gnome-shell/45/")
                                            : QStringLiteral(":/gnome-shell/42/");
    const QString to = extensions + QStringLiteral("/") + QString::fromLatin1(uuid);
    // Creating the icons directory also creates the extension's directory above it. It succeeds
    // where both exist.
    if (!QDir().mkpath(to + QStringLiteral("/icons"))) return false;
    for (const auto* name :
         {"metadata.json", "extension.js", "icons/local.vostrel.Vostrel-symbolic.svg",
          "icons/local.vostrel.Vostrel-paused-symbolic.svg"}) {
        const QString file = QString::fromLatin1(name);
        QFile source(
            (file.startsWith(QStringLiteral("icons/")) ? QStringLiteral(":/gnome-shell/") : form) +
            file);
        QFile target(to + QStringLiteral("/") + file);
        if (!source.open(QIODevice::ReadOnly)) return false;
        const QByteArray text = source.readAll();
        // A file with the same content is left untouched. A missing one fails to open here and is
        // written below.
        if (target.open(QIODevice::ReadOnly) && target.readAll() == text) continue;
        // The file may still be open for reading, and a QFile has to be closed before it can be
        // opened in another mode.
        target.close();
        if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(text) < 0)
            return false;
    }
    return true;
}

void GnomeTracker::start() {
    if (running_) return;
    if (!bus_.isConnected()) {
        fail(
            "The session bus could not be reached, so GNOME Shell cannot tell which window is "
            "active.");
        return;
    }
    running_ = true;
    clearProblem();
    // The signals are connected before the current application is asked for, so a change in
    // between is not missed.
    bus_.connect(shell, path, interface, QStringLiteral("Changed"), this, SLOT(changed(QString)));
    bus_.connect(shell, path, interface, QStringLiteral("DesktopChanged"), this,
                 SLOT(desktopSwitched()));
    // The question waits until the installation was tried. stop() may have been called by then,
    // hence the check of running_.
    installForShell(bus_, extensions_, this, [this] {
        if (running_) ask();
    });
}

void GnomeTracker::installForShell(QDBusConnection bus, const QString& extensions, QObject* context,
                                   std::function<void()> done) {
    // The extension for this shell, where the shell says which it is; a shell that does not
    // answer leaves what is installed as it is.
    auto version = QDBusMessage::createMethodCall(shell, QStringLiteral("/org/gnome/Shell"),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"),
                                                  QStringLiteral("Get"));
    version.setArguments({shell, QStringLiteral("ShellVersion")});
    // With `context` as both parent and receiver, destroying it drops the pending call, and `done`
    // does not run.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(version, 3000), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [extensions, done = std::move(done)](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            QDBusPendingReply<QDBusVariant> reply = *call;
            if (!reply.isError()) {
                // Only the part before the first dot counts: "46.2" gives 46. "3.38.1" gives 3 and
                // text that is no number gives 0, and both are below 42, so nothing is installed.
                const int major =
                    reply.value().variant().toString().section(QLatin1Char('.'), 0, 0).toInt();
                if (major >= 42) [[maybe_unused]]
                    bool ok = install(extensions, major);
            }
            // Runs whether the shell answered or not, and whatever install() returned, so that the
            // caller can go on.
            if (done) done();
        });
}

void GnomeTracker::ask() {
    auto current =
        QDBusMessage::createMethodCall(shell, path, interface, QStringLiteral("Current"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(current, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                QDBusPendingReply<QString> reply = *done;
                // A reply can come after stop(), and must then change neither the problem nor the
                // application.
                if (!running_) return;
                // An error covers a missing shell, an extension that is not enabled and the 3000
                // ms running out.
                if (reply.isError()) {
                    missing();
                    return;
                }
                clearProblem();
                // An empty string becomes no application in report().
                report(reply.value().toStdString());
            });
}

void GnomeTracker::missing() {
    // The recorded problem also makes performsCommands() false, until clearProblem() runs.
    fail(std::string("GNOME Shell does not tell Vostrel which application is in front: enable "
                     "its extension with “gnome-extensions enable ") +
         uuid + "”, then log out and in again.");
}

// Gives the word sent as the argument of the extension's Perform method, so both sides must agree
// on it. applicationWindows leaves the switch for the last return, which gives every path a value.
// With no default case, compilers can warn when a new action is not handled.
QString GnomeTracker::actionName(DesktopAction action) {
    switch (action) {
        case DesktopAction::previousDesktop:
            return QStringLiteral("previous-desktop");
        case DesktopAction::nextDesktop:
            return QStringLiteral("next-desktop");
        case DesktopAction::showDesktop:
            return QStringLiteral("show-desktop");
        case DesktopAction::closeWindow:
            return QStringLiteral("close-window");
        case DesktopAction::minimize:
            return QStringLiteral("minimize");
        case DesktopAction::fullScreen:
            return QStringLiteral("full-screen");
        case DesktopAction::missionControl:
            return QStringLiteral("mission-control");
        case DesktopAction::applicationWindows:
            break;
    }
    return QStringLiteral("application-windows");
}

// When not running, `done` is called before this returns; otherwise it is called from the event
// loop once the reply or the timeout comes. Destroying the tracker first drops the call, and
// `done` with it. stop() alone does not, so a command already sent still reports its result.
void GnomeTracker::perform(DesktopAction action, Completion done) {
    if (!running_) {
        done("GNOME Shell cannot be reached.");
        return;
    }
    auto message =
        QDBusMessage::createMethodCall(shell, path, interface, QStringLiteral("Perform"));
    message.setArguments({actionName(action)});
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(message, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [done = std::move(done)](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                QDBusPendingReply<bool> reply = *call;
                // An error means the call itself failed. A false reply means the extension was
                // reached but found nothing to act on, so the two get different messages.
                if (reply.isError())
                    done("GNOME Shell's Vostrel extension did not answer (" +
                         reply.error().message().toStdString() + ").");
                else if (!reply.value())
                    done("GNOME Shell had nothing to act on.");
                else
                    done(std::nullopt);
            });
}

void GnomeTracker::stop() {
    if (!running_) return;
    // Cleared so that a reply to ask() still on its way is ignored. The last application stays
    // stored, as nothing is reported here.
    running_ = false;
    bus_.disconnect(shell, path, interface, QStringLiteral("Changed"), this,
                    SLOT(changed(QString)));
    bus_.disconnect(shell, path, interface, QStringLiteral("DesktopChanged"), this,
                    SLOT(desktopSwitched()));
}

void GnomeTracker::desktopSwitched() {
    if (running_ && desktopChanged) desktopChanged();
}

void GnomeTracker::changed(const QString& id) {
    if (!running_) return;
    // A signal shows that the extension is working, so a problem left by an earlier failed
    // question no longer holds. This is how commands come back when the extension is enabled after
    // start().
    clearProblem();
    report(id.toStdString());
}

}  // namespace vostrel::wayland
