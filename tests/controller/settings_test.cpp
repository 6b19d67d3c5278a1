/*
 * Checks the settings without a controller: what they announce, what they save, and how a reset,
 * the login item and the applications seen in front affect them. Tests change the configuration or
 * a fake port, then compare signal spies, the journal and the getters. Saves show up in the
 * journal as "save settings".
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controller/settings.hpp"
#include "app/controller/window_state.hpp"
#include "fake_ports.hpp"

namespace vostrel::testing {
namespace {

using Strings = std::vector<std::string>;

// The settings alone, connected to nothing: what they announce is all the others hear.
class SettingsTest : public ::testing::Test, protected FakeControllerPorts {
protected:
    static Config ready() {
        Config config;
        config.setup = true;
        return config;
    }

    WindowState window;
    Settings settings{ports().settings, window, ready()};
};

TEST_F(SettingsTest, AChangeIsAnnouncedOnceAndEveryAssignmentIsStored) {
    QSignalSpy changed(&settings, &Settings::configChanged);
    QSignalSpy stored(&settings, &Settings::stored);
    Config next = settings.config();
    next.duration = 0.5;
    settings.setConfig(next);
    // Assigning an equal configuration saves again but announces no change, hence one
    // `configChanged` against two `stored`.
    settings.setConfig(next);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(stored.count(), 2);
    EXPECT_EQ(journal.only("save "), (Strings{"save settings", "save settings"}));
}

TEST_F(SettingsTest, RemappingOffIsAnnouncedBeforeTheSave) {
    const struct {
        bool enabled;
        bool setup;
        bool off;
    } cases[] = {{true, true, false}, {false, true, true}, {true, false, true}};
    // The rows share one `settings`, so the third goes from enabled without a change of state:
    // remapping was off and stays off for lack of `setup`, yet "off" is expected again.
    for (const auto& c : cases) {
        Config next = settings.config();
        next.enabled = c.enabled;
        next.setup = c.setup;
        journal.take();
        Strings order;
        auto off =
            QObject::connect(&settings, &Settings::remappingOff, [&] { order.push_back("off"); });
        settings.setConfig(next);
        // The lambda holds a reference to this round's `order`, so it must be disconnected before
        // the round ends.
        QObject::disconnect(off);
        for (const auto& entry : journal.take())
            if (entry == "save settings") order.push_back(entry);
        EXPECT_EQ(order, c.off ? (Strings{"off", "save settings"}) : (Strings{"save settings"}))
            << c.enabled << c.setup;
    }
}

TEST_F(SettingsTest, TheEmergencyPauseIsAnnouncedOnceTheConfigurationIsPaused) {
    bool pausedWhenAnnounced = false;
    // Reads the configuration inside the signal, where a listener would, and not after `pause()`
    // has returned.
    QObject::connect(&settings, &Settings::emergencyPaused,
                     [&] { pausedWhenAnnounced = !settings.config().enabled; });
    QSignalSpy paused(&settings, &Settings::emergencyPaused);
    settings.pause();
    EXPECT_EQ(paused.count(), 1);
    EXPECT_TRUE(pausedWhenAnnounced);
}

TEST_F(SettingsTest, ResetAsksTheOthersToResetBeforeTheDefaultsAreStored) {
    loginItem.current = LoginItem::Status::enabled;
    // Makes `launch()` true first, so that the false after the reset is a real change.
    settings.readLaunch();
    window.setPage("Preferences");
    Config stored;
    // The copy taken during the signal still equals `ready()`: listeners run while the old
    // configuration is in place.
    QObject::connect(&settings, &Settings::resetting, [&] { stored = settings.config(); });
    QSignalSpy resetting(&settings, &Settings::resetting);
    settings.reset();
    EXPECT_EQ(resetting.count(), 1);
    EXPECT_EQ(stored, ready());
    EXPECT_EQ(settings.config(), Config{});
    EXPECT_EQ(window.page(), "Mouse");
    EXPECT_FALSE(settings.launch());
}

TEST_F(SettingsTest, TheApplicationsSeenInFrontAreOfferedOnceEachInTheOrderSeen) {
    // The second "wev" is dropped and the first keeps its place.
    for (const char* application : {"wev", "org.example.Editor", "wev"})
        settings.remember(application);
    dialogs.applicationAnswer = std::nullopt;
    settings.profile(false);
    EXPECT_EQ(dialogs.offered, (Strings{"wev", "org.example.Editor"}));
}

TEST_F(SettingsTest, TheLaunchFollowsTheLoginItemAndNotifiesOnChange) {
    QSignalSpy launch(&settings, &Settings::launchChanged);
    // Three reads give one signal, from the read that follows the switch to enabled.
    settings.readLaunch();
    loginItem.current = LoginItem::Status::enabled;
    settings.readLaunch();
    settings.readLaunch();
    EXPECT_EQ(launch.count(), 1);
    EXPECT_TRUE(settings.launch());
}

}  // namespace
}  // namespace vostrel::testing
