// A StatusNotifierItem host for tests: owns org.kde.StatusNotifierWatcher on the session bus,
// says a host is registered, and prints "item SERVICE PATH" for every item that registers.
// With --host-after=MS the host registers only that long after the watcher, as a panel that
// starts after its watcher does.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

class Watcher final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    explicit Watcher(bool host) : host_(host) {}
    bool hostRegistered() const { return host_; }
    void registerHost() {
        host_ = true;
        emit StatusNotifierHostRegistered();
        std::printf("host\n");
        std::fflush(stdout);
    }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public slots:
    void RegisterStatusNotifierItem(const QString& item) {
        // An item names its bus name, or only its path and is then the caller.
        QString service = item, path = QStringLiteral("/StatusNotifierItem");
        if (item.startsWith(QLatin1Char('/'))) {
            service = message().service();
            path = item;
        }
        items_ << service + path;
        std::printf("item %s %s\n", qPrintable(service), qPrintable(path));
        std::fflush(stdout);
    }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
    bool host_;
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    constexpr const char* later = "--host-after=";
    const bool delayed = argc > 1 && std::strncmp(argv[1], later, std::strlen(later)) == 0;
    Watcher watcher(!delayed);
    if (delayed)
        QTimer::singleShot(std::atoi(argv[1] + std::strlen(later)), &watcher,
                           [&watcher] { watcher.registerHost(); });
    auto bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals) ||
        !bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")))
        return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

#include "sni_watcher.moc"
