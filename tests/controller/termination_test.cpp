#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <signal.h>

#include "app/controller/termination.hpp"
#include "harness.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;

// SIGTERM while the event loop runs takes the same way out as the quit command: the loop ends
// and the controller shuts down, stopping the engine.
TEST_F(ControllerTest, ASignalQuitsThroughTheShutDown) {
    Controller& c = running();
    const auto termination = installTermination(*QCoreApplication::instance(), c);
    ASSERT_TRUE(termination);
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // A watchdog, should the signal not end the loop.
    bool timedOut = false;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        timedOut = true;
        QCoreApplication::quit();
    });
    watchdog.start(10000);
    QCoreApplication::exec();
    EXPECT_FALSE(timedOut);
    EXPECT_EQ(journal.take(), (Strings{"devices stop", "close /run/user/test/LINK-1",
                                       "workspace stop", "power stop"}));
    EXPECT_FALSE(c.engine().linked());
}

// Each signal becomes one call, from the event loop: a signal handler may do almost nothing.
TEST(Termination, SignalsQuitOnTheMainThread) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        int quits = 0;
        auto watch = watchTerminationSignals([&] { ++quits; });
        ASSERT_TRUE(watch);
        ::raise(signal);
        EXPECT_EQ(quits, 0);  // never from inside the handler
        const QDeadlineTimer deadline(5000);
        while (quits == 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(quits, 1) << "signal " << signal;
    }
}

}  // namespace
}  // namespace vostrel::testing
