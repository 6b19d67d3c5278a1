/*
 * Keeps a D-Bus object that publishes two flags and takes clicks, and mirrors whether the shell
 * extension's icon is shown. start() listens, exports the object, takes the name and then asks for
 * the icon's present state. That reply, later property signals and the shell's exit meet in
 * setShown(), which passes on changes only. In the other direction the setters store a flag and
 * announce it as a property change once started.
 */
#include "platform/wayland/gnome_indicator.hpp"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace vostrel::wayland {
namespace {

const QString shellName = QStringLiteral("org.gnome.Shell");
const QString extensionPath = QStringLiteral("/local/vostrel/Focus");
const QString extensionInterface = QStringLiteral("local.vostrel.Focus");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

GnomeIndicator::GnomeIndicator(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

GnomeIndicator::~GnomeIndicator() {
    // Only a successful start() leaves the name and the object registered.
    if (!started_) return;
    bus_.disconnect(shellName, extensionPath, properties, QStringLiteral("PropertiesChanged"), this,
                    SLOT(extensionChanged(QString, QVariantMap, QStringList)));
    bus_.unregisterObject(QString::fromLatin1(path));
    bus_.unregisterService(QString::fromLatin1(service));
}

bool GnomeIndicator::start() {
    if (started_) return true;
    if (!bus_.isConnected()) return false;
    // Listening first, so that the extension's answer to the name cannot be missed.
    bus_.connect(shellName, extensionPath, properties, QStringLiteral("PropertiesChanged"), this,
                 SLOT(extensionChanged(QString, QVariantMap, QStringList)));
    shell_ =
        new QDBusServiceWatcher(shellName, bus_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // A shell that ends takes its top bar along; the next one's extension announces itself.
    connect(shell_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) {
                // An empty new owner means the name has left the bus. A shell that takes it over
                // has an owner and changes nothing here.
                if (owner.isEmpty()) setShown(false);
            });
    // The object is exported before the name is taken, so whoever reacts to the name finds the
    // object already there.
    if (!bus_.registerObject(
            QString::fromLatin1(path), this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportAllProperties) ||
        !bus_.registerService(QString::fromLatin1(service))) {
        bus_.disconnect(shellName, extensionPath, properties, QStringLiteral("PropertiesChanged"),
                        this, SLOT(extensionChanged(QString, QVariantMap, QStringList)));
        bus_.unregisterObject(QString::fromLatin1(path));
        return false;
    }
    started_ = true;
    // An extension that showed its icon before the listening began sends no signal for it, so its
    // present state is asked for once.
    ask();
    return true;
}

void GnomeIndicator::ask() {
    auto get =
        QDBusMessage::createMethodCall(shellName, extensionPath, properties, QStringLiteral("Get"));
    get.setArguments({extensionInterface, QStringLiteral("Indicator")});
    // The call does not block the event loop. After 3000 ms without an answer it finishes as an
    // error, which leaves shown_ as it was.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(get, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                QDBusPendingReply<QDBusVariant> reply = *done;
                // No shell, no extension, or one from before the indicator: no icon.
                if (!reply.isError()) setShown(reply.value().variant().toBool());
            });
}

void GnomeIndicator::extensionChanged(const QString& interface, const QVariantMap& changed,
                                      const QStringList&) {
    // The signal is shared by the interfaces of an object, and its first argument names the one
    // that changed.
    if (interface != extensionInterface) return;
    // The map holds only the properties that changed, so a missing Indicator says nothing about
    // the icon.
    const auto indicator = changed.find(QStringLiteral("Indicator"));
    if (indicator != changed.end()) setShown(indicator->toBool());
}

void GnomeIndicator::setShown(bool shown) {
    // The reply to ask() and a signal can both bring the same value; the callback then runs once.
    if (shown_ == shown) return;
    shown_ = shown;
    if (shownChanged) shownChanged(shown);
}

void GnomeIndicator::setPaused(bool paused) {
    if (paused_ == paused) return;
    // The value is kept even before start(), when nothing is announced, and can be read as a
    // property once the object is exported.
    paused_ = paused;
    announce("Paused", paused);
}

void GnomeIndicator::setTray(bool shown) {
    if (tray_ == shown) return;
    tray_ = shown;
    announce("Tray", shown);
}

void GnomeIndicator::announce(const char* property, bool value) {
    if (!started_) return;
    // Qt does not send this signal for exported properties by itself, so it is built by hand.
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(path), properties,
                                             QStringLiteral("PropertiesChanged"));
    // setPaused(true) sends the interface name, a map with Paused set to true, and an empty list
    // of invalidated properties.
    signal.setArguments({QStringLiteral("local.vostrel.Indicator"),
                         QVariantMap{{QString::fromLatin1(property), value}}, QStringList()});
    bus_.send(signal);
}

// The slot's name is also the D-Bus method's name, so renaming it breaks the callers.
void GnomeIndicator::Activate(int x, int y) {
    if (activated) activated(QPoint(x, y));
}

}  // namespace vostrel::wayland
