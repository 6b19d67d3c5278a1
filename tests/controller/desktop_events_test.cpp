/*
 * Drives DesktopEvents through fake device, workspace and power ports and checks the signals it
 * makes of their callbacks. watchMice() and watchSession() start two independent halves, after
 * which the fakes report by calling the callbacks directly. Spies count the signals, and a shared
 * journal gives the order of the ports' starts and stops.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "app/controller/desktop_events.hpp"
#include "fake_ports.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;

// The desktop's events alone, connected to nothing.
class DesktopEventsTest : public ::testing::Test, protected FakeControllerPorts {
protected:
    DesktopEvents desktop{devices, workspace, power};
};

TEST_F(DesktopEventsTest, EveryReportOfTheMiceCountsAndOnlyANewLineNotifies) {
    QSignalSpy line(&desktop, &DesktopEvents::deviceChanged);
    QSignalSpy mice(&desktop, &DesktopEvents::miceChanged);
    // One miceChanged comes from the start and one from each of the two reports, which makes
    // three. The device line changes once, because the second report repeats the name.
    desktop.watchMice();
    ASSERT_TRUE(devices.changed);
    devices.changed("Wireless Mouse");
    devices.changed("Wireless Mouse");
    EXPECT_EQ(desktop.device(), "Wireless Mouse");
    EXPECT_EQ(line.count(), 1);
    EXPECT_EQ(mice.count(), 3);
}

TEST_F(DesktopEventsTest, TheSessionsNoticesBecomeItsSignals) {
    desktop.watchSession();
    QSignalSpy space(&desktop, &DesktopEvents::spaceChanged);
    QSignalSpy activated(&desktop, &DesktopEvents::activated);
    QSignalSpy sleeping(&desktop, &DesktopEvents::sleeping);
    QSignalSpy woke(&desktop, &DesktopEvents::woke);
    workspace.space();
    workspace.activation();
    power.sleeping();
    power.woke();
    EXPECT_EQ(space.count(), 1);
    EXPECT_EQ(activated.count(), 1);
    EXPECT_EQ(sleeping.count(), 1);
    EXPECT_EQ(woke.count(), 1);
}

TEST_F(DesktopEventsTest, TheMiceAndTheSessionStartAndStopApart) {
    desktop.watchMice();
    // Taking the journal empties it, so each check sees just the calls made since the one before.
    EXPECT_EQ(journal.take(), Strings{"devices start"});
    desktop.watchSession();
    EXPECT_EQ(journal.take(), (Strings{"workspace start", "power start"}));
    desktop.stopMice();
    EXPECT_EQ(journal.take(), Strings{"devices stop"});
    desktop.stopSession();
    EXPECT_EQ(journal.take(), (Strings{"workspace stop", "power stop"}));
}

}  // namespace
}  // namespace vostrel::testing
