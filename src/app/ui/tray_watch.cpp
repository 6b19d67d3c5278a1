/*
 * Watches for tray hosts on the session bus and among X11 client messages, and reports both
 * through the one signal hostAnnounced. The constructor sets up whichever of the two is available.
 * The signal says only that something may have changed; the static notifierHost() and
 * embeddingTray() give the present state, and they work without an instance.
 */
#include "app/ui/tray_watch.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace vostrel {
namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");

}  // namespace

TrayWatch::TrayWatch(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        // The service may appear before a host has registered with it, so both its arrival and the
        // host's own signal are watched.
        notifierWatcher_ = new QDBusServiceWatcher(watcherName, bus,
                                                   QDBusServiceWatcher::WatchForRegistration, this);
        connect(notifierWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
                &TrayWatch::hostAnnounced, Qt::QueuedConnection);
        bus.connect(watcherName, watcherPath, watcherName,
                    QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(hostRegistered()));
    }
    // Null on platforms other than X11, such as Wayland: then only the bus is watched and manager_
    // stays 0.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return;
    xcb_connection_t* c = x11->connection();
    constexpr char name[] = "MANAGER";
    // The 0 asks the server to create the atom if it is missing, so a later announcement can be
    // matched. sizeof counts the terminator, hence 8 - 1 = 7 characters.
    auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    if (!reply) return;
    manager_ = reply->atom;
    std::free(reply);
    QCoreApplication::instance()->installNativeEventFilter(this);
}

void TrayWatch::hostRegistered() {
    QMetaObject::invokeMethod(this, &TrayWatch::hostAnnounced, Qt::QueuedConnection);
}

// Asks the bus first whether the watcher's name is taken, and only then the watcher itself. That
// call blocks for up to 2 seconds; an error or a timeout counts as no host.
bool TrayWatch::notifierHost() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() ||
        !bus.interface()->isServiceRegistered(watcherName))
        return false;
    // A watcher may run before the panel's host has registered with it (a login on KDE).
    auto get = QDBusMessage::createMethodCall(watcherName, watcherPath,
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Get"));
    get.setArguments({watcherName, QStringLiteral("IsStatusNotifierHostRegistered")});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 2000);
    // Properties.Get wraps its value in a variant, which has to be unpacked before the boolean can
    // be read.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().front().value<QDBusVariant>().variant().toBool();
}

// A nonzero manager_ means the filter was installed; the application object may already be gone.
TrayWatch::~TrayWatch() {
    if (manager_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayWatch::embeddingTray() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) return false;
    xcb_connection_t* c = x11->connection();
    int screen = 0;
    // The counter moves with the iterator because the selection's name carries the screen number:
    // the second screen gives "_NET_SYSTEM_TRAY_S1".
    for (auto roots = xcb_setup_roots_iterator(xcb_get_setup(c)); roots.rem;
         xcb_screen_next(&roots), ++screen) {
        const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
        // Here the 1 means look up only, so asking creates no atom.
        auto* atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(name.size()), name.c_str()),
            nullptr);
        if (!atom) continue;
        const xcb_atom_t selection = atom->atom;
        std::free(atom);
        // An atom nobody made yet names no selection anybody owns.
        if (selection == XCB_ATOM_NONE) continue;
        auto* owner =
            xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
        const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        if (owned) return true;
    }
    return false;
}

bool TrayWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client, as these announcements are: 0xa1 & 0x7f =
    // 0x21, a client message. Without the mask they would not match.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = static_cast<const xcb_client_message_event_t*>(message);
    // Qt's own tray tracking sees the same message; let it go first.
    if (client->type == manager_)
        QMetaObject::invokeMethod(this, &TrayWatch::hostAnnounced, Qt::QueuedConnection);
    // False even for a match, so that Qt still handles the message.
    return false;
}

}  // namespace vostrel
