// Notices reach the desktop's notification server while the settings window is closed: a real
// private session bus (dbus-daemon), a test server on it, and the program's sender.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/ui/desktop_notices.hpp"
#include "fake_program.hpp"
#include "platform/desktop/dbus_notifications.hpp"

namespace vostrel::testing {
namespace {

// org.freedesktop.Notifications, recording what it is asked to show.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Filled in step with the summaries, so equal indexes belong to the same notice. The server
    // lives in the test's own process, which lets the tests read both lists directly.
    QStringList bodies;
    QStringList summaries;

public slots:
    // Qt derives the D-Bus signature from these parameter types and matches incoming calls against
    // it, so the unnamed parameters have to stay although nothing reads them.
    uint Notify(const QString& application, uint, const QString&, const QString& summary,
                const QString& body, const QStringList&, const QVariantMap&, int) {
        if (application == QLatin1String("Vostrel")) {
            summaries << summary;
            bodies << body;
        }
        // The identifier handed back is the count so far: 1 for the first recorded notice, 2 for
        // the second.
        return static_cast<uint>(bodies.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }
};

// A session bus of its own, ended with the test.
class PrivateBus {
public:
    PrivateBus() {
        // With --nofork the daemon stays the direct child of this QProcess, so kill() reaches it.
        // --print-address=1 writes the address to standard output, from where it is read below.
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
        // Leaving early keeps the address empty, and up() then reports false.
        if (!daemon_.waitForStarted(5000)) return;
        QElapsedTimer waited;
        waited.start();
        while (!daemon_.canReadLine() && waited.elapsed() < 5000) daemon_.waitForReadyRead(100);
        // If no line came within the five seconds this reads nothing and the address stays empty.
        // Trimming removes the line end, which is not part of the address.
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    ~PrivateBus() {
        daemon_.kill();
        // Waits for the killed daemon to be gone, for two seconds at most.
        daemon_.waitForFinished(2000);
    }
    // Qt keeps connections by name, so different names give separate connections to the same bus
    // and a notice really travels through the daemon.
    [[nodiscard]] QDBusConnection connect(const QString& name) const {
        return QDBusConnection::connectToBus(address_, name);
    }
    [[nodiscard]] bool up() const { return !address_.isEmpty(); }

private:
    QProcess daemon_;
    QString address_;
};

// Waits on the event loop until the condition holds (the bus delivers asynchronously).
template <class Condition>
bool eventually(Condition condition) {
    // Sender and receiver share this thread, so the loop has to process events; merely sleeping
    // would never let Notify() run. The condition is called repeatedly and should change nothing.
    QElapsedTimer waited;
    waited.start();
    while (!condition() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so that a condition met by the last round of events still counts.
    return condition();
}

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs against
        // a missing bus.
        ASSERT_TRUE(bus.up()) << "dbus-daemon did not start";
        serverBus = std::make_unique<QDBusConnection>(bus.connect(QStringLiteral("server")));
        ASSERT_TRUE(serverBus->isConnected());
        // The object is registered before the service name is claimed, so whoever finds the name
        // also finds the object behind it.
        ASSERT_TRUE(serverBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                              &server, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
        sender = std::make_unique<DbusNotifications>(bus.connect(QStringLiteral("program")));
        // Both callbacks go through the fixture, so a test can change windowShown at any time and
        // the next question sees the new value.
        notices = std::make_unique<DesktopNotices>(
            *program.controller, [this] { return windowShown; },
            [this](const QString& summary, const QString& body) { sender->notify(summary, body); });
        program.activate();
    }
    void TearDown() override {
        // Qt would otherwise keep both names in its process-wide table, and the next test asking
        // for them would be given the old connections instead of ones to its own bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    }

    // Members are destroyed from the bottom up: the notices go before the program and the sender
    // they use, and the bus goes last.
    PrivateBus bus;
    NotificationServer server;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<DbusNotifications> sender;
    FakeProgram program{FakeProgram::setUp()};
    std::unique_ptr<DesktopNotices> notices;
    bool windowShown = false;
};

TEST_F(NoticesTest, FailuresThePauseAndAStoppedEngineReachTheDesktop) {
    const QString failure = QStringLiteral("The address could not be opened.");
    program.deliver(EngineMessage::error(failure.toStdString()));
    ASSERT_TRUE(eventually([&] { return server.bodies.size() == 1; }));
    EXPECT_EQ(server.bodies.back(), failure);
    EXPECT_EQ(server.summaries.back(), QStringLiteral("Vostrel"));
    // The same failure again, its alert not yet seen, is told again.
    program.deliver(EngineMessage::error(failure.toStdString()));
    ASSERT_TRUE(eventually([&] { return server.bodies.size() == 2; }));

    program.deliver(EngineMessage::paused());
    ASSERT_TRUE(eventually([&] { return server.bodies.size() == 3; }));
    EXPECT_EQ(server.bodies.back(), DesktopNotices::pausedText());
    EXPECT_FALSE(program.controller->settings().config().enabled);

    program.processes.exit(engineProcess);
    program.scheduler.drain();
    ASSERT_TRUE(eventually([&] { return server.bodies.size() == 4; }));
    EXPECT_EQ(server.bodies.back(),
              QStringLiteral("Vostrel Mouse stopped. Click Check Again to restart it."));
    // The window's alert still has it when the window next opens.
    EXPECT_EQ(program.controller->window().message(),
              QStringLiteral("Vostrel Mouse stopped. Click Check Again to restart it."));
}

TEST_F(NoticesTest, WhileTheWindowIsShownItsAlertIsEnough) {
    windowShown = true;
    program.deliver(EngineMessage::error("The shortcut could not be sent."));
    program.deliver(EngineMessage::paused());
    // A notice sent afterwards arrives, so the two before it would have too.
    windowShown = false;
    program.deliver(EngineMessage::error("Last."));
    ASSERT_TRUE(eventually([&] { return !server.bodies.isEmpty(); }));
    // The bus keeps the order of messages from one connection, so a notice for either earlier
    // event would stand before this one. Comparing the whole list therefore proves that neither
    // was sent.
    EXPECT_EQ(server.bodies, QStringList{QStringLiteral("Last.")});
}

// The switches alone do not say why remapping went off: the window's alert does.
TEST_F(NoticesTest, ThePauseIsSaidInTheShownWindow) {
    windowShown = true;
    program.deliver(EngineMessage::paused());
    EXPECT_FALSE(program.controller->settings().config().enabled);
    EXPECT_EQ(program.controller->window().message(), DesktopNotices::pausedText());
}

// Without a notification server nothing is shown and nothing waits or fails.
TEST_F(NoticesTest, WithoutAServerNothingHappens) {
    serverBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QElapsedTimer took;
    took.start();
    program.deliver(EngineMessage::error("Nobody listens."));
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_EQ(program.controller->window().message(), QStringLiteral("Nobody listens."));
}

}  // namespace
}  // namespace vostrel::testing

#include "notices_test.moc"
