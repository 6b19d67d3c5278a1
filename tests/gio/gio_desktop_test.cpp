#include "platform/gio/gio_desktop.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

#include "desktop_entries.hpp"

namespace vostrel::gio {
namespace {

namespace fs = std::filesystem;

// Whether `file` appears within `limit`, woken by its folder's changes. The watch is in place
// before the first look, so a file made in between is not missed.
bool appears(const fs::path& file, std::chrono::milliseconds limit) {
    const int changes = inotify_init1(IN_CLOEXEC);
    if (changes < 0) return false;
    inotify_add_watch(changes, file.parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(file)) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{changes, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char events[4096];
            [[maybe_unused]] const auto ignored = read(changes, events, sizeof events);
        }
    }
    close(changes);
    return fs::exists(file);
}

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
    EXPECT_EQ(desktopEntryForClass("fixtureclass", "Other"), "org.example.Fixture");
    EXPECT_EQ(desktopEntryForClass("x", "FixtureName"), "fixturename");
    EXPECT_EQ(desktopEntryForClass("nothing", "Nothing"), std::nullopt);
}

TEST(GioDesktop, LaunchingAnEntryRunsItsProgram) {
    const auto marker = testing::fixtureFolder() / "touched";
    const auto entry = testing::fixtureFolder() / "data" / "applications" / "toucher.desktop";
    EXPECT_EQ(launchDesktopEntry("file://" + entry.string()), std::nullopt);
    // The launched program runs on its own; give it a few seconds.
    EXPECT_TRUE(appears(marker, std::chrono::seconds(5)));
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
    EXPECT_EQ(showOverview(WindowOverview::missionControl),
              "This desktop has no window overview to show.");
    EXPECT_EQ(showOverview(WindowOverview::applicationWindows),
              "This desktop has no window overview to show.");
}

}  // namespace
}  // namespace vostrel::gio
