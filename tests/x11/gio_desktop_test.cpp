/*
 * Checks how desktop entries are named, found and launched, and what comes back when a location or
 * overview cannot be opened. The lookups and launches work on entries the test program writes into
 * the fixture folder before any test runs, so the expected ids and the marker file depend on that
 * setup. From a launch or an open, an empty optional means success and a string carries the reason
 * for failure.
 */
#include "platform/gio/gio_desktop.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fixtures.hpp"

namespace vostrel::gio {
namespace {

TEST(GioDesktop, DesktopEntryIdsFromPropertyValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"org.gnome.Nautilus", "org.gnome.Nautilus"},
        {"org.kde.dolphin.desktop", "org.kde.dolphin"},
        {"/usr/share/applications/firefox-esr.desktop", "firefox-esr"},
        {"kate", "kate"},
        {"", ""},
    };
    for (const auto& [value, id] : cases) EXPECT_EQ(desktopEntryId(value), id) << value;
}

TEST(GioDesktop, EntryFoundByStartupWmClassThenByFileName) {
    EXPECT_EQ(desktopEntryForClass("fixture", "FixtureClass"), "org.example.Fixture");
    // The first argument alone can match StartupWMClass, whatever its case: "fixtureclass" finds
    // FixtureClass although the second is "Other".
    EXPECT_EQ(desktopEntryForClass("fixtureclass", "Other"), "org.example.Fixture");
    EXPECT_EQ(desktopEntryForClass("x", "FixtureName"), "fixturename");
    EXPECT_EQ(desktopEntryForClass("nothing", "Nothing"), std::nullopt);
}

TEST(GioDesktop, LaunchingAnEntryRunsItsProgram) {
    const auto marker = testing::fixtureFolder() / "touched";
    const auto entry = testing::fixtureFolder() / "data" / "applications" / "toucher.desktop";
    EXPECT_EQ(launchDesktopEntry("file://" + entry.string()), std::nullopt);
    // The launched program runs on its own; give it a few seconds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends as soon as the file appears, so only a failed launch costs the full five seconds.
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST(GioDesktop, LaunchFailuresGiveThePlatformsReason) {
    auto missing = launchDesktopEntry("file:///nonexistent/folder/app.desktop");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->empty());
    auto broken = launchDesktopEntry(
        (testing::fixtureFolder() / "data" / "applications" / "broken.desktop").string());
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->empty());
}

TEST(GioDesktop, LocationWithoutHandlerIsRefusedWithAReason) {
    auto failure = openLocation("vostrel-no-such-scheme://example/path");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->empty());
}

TEST(GioDesktop, NoOverviewWithoutADesktopThatOffersOne) {
    // The test program points the session bus address at a socket that does not exist, so no
    // desktop can answer here.
    EXPECT_EQ(showOverview(WindowOverview::missionControl),
              "This desktop has no window overview to show.");
    EXPECT_EQ(showOverview(WindowOverview::applicationWindows),
              "This desktop has no window overview to show.");
}

}  // namespace
}  // namespace vostrel::gio
