/*
 * Turns one D-Bus signal into two callbacks, one before sleep and one after waking. start()
 * subscribes and stop() unsubscribes, with connected_ making a repeated call to either a no-op;
 * the handlers survive a stop.
 */
#include "platform/desktop/logind_sleep_wake.hpp"

namespace vostrel {

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interface = QStringLiteral("org.freedesktop.login1.Manager");
const QString signal = QStringLiteral("PrepareForSleep");
}  // namespace

LogindSleepWake::LogindSleepWake(QDBusConnection bus) : bus_(std::move(bus)) {}

LogindSleepWake::~LogindSleepWake() {
    stop();
}

void LogindSleepWake::setHandlers(std::function<void()> sleeping, std::function<void()> woke) {
    sleeping_ = std::move(sleeping);
    woke_ = std::move(woke);
}

void LogindSleepWake::start() {
    if (connected_ || !bus_.isConnected()) return;
    // A failed subscription leaves connected_ false, so start() can be tried again. stop() has to
    // pass these same arguments to undo it.
    connected_ = bus_.connect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
}

void LogindSleepWake::stop() {
    if (!connected_) return;
    bus_.disconnect(service, path, interface, signal, this, SLOT(prepareForSleep(bool)));
    connected_ = false;
}

void LogindSleepWake::prepareForSleep(bool going) {
    const auto& handler = going ? sleeping_ : woke_;
    if (handler) handler();
}

}  // namespace vostrel
