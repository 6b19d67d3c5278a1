// The x11 tests run with a Qt event loop available (the workspace watches the display through
// it) and with a private set of desktop entries, so GIO finds the fixtures first.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures.hpp"

namespace vostrel::testing {

std::filesystem::path& fixtureFolder() {
    static std::filesystem::path folder;
    return folder;
}

namespace {

void writeEntry(const std::filesystem::path& file, const std::string& body) {
    std::ofstream out(file);
    out << "[Desktop Entry]\nType=Application\n" << body;
}

void prepareDesktopEntries() {
    char pattern[] = "/tmp/vostrel-x11-tests-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return;
    fixtureFolder() = made;
    const auto applications = fixtureFolder() / "data" / "applications";
    std::filesystem::create_directories(applications);
    writeEntry(applications / "org.example.Fixture.desktop",
               "Name=Fixture\nExec=true\nStartupWMClass=FixtureClass\n");
    writeEntry(applications / "fixturename.desktop", "Name=Fixture Name\nExec=true\n");
    writeEntry(applications / "toucher.desktop",
               "Name=Toucher\nExec=touch " + (fixtureFolder() / "touched").string() + "\n");
    writeEntry(applications / "broken.desktop", "Name=Broken\n");
    setenv("XDG_DATA_HOME", (fixtureFolder() / "data").c_str(), 1);
    // The system folders stay, for openbox's theme.
    setenv("XDG_DATA_DIRS",
           ((fixtureFolder() / "data").string() + ":/usr/local/share:/usr/share").c_str(), 1);
    // No session bus: nothing may start one for the tests.
    setenv("DBUS_SESSION_BUS_ADDRESS",
           ("unix:path=" + (fixtureFolder() / "no-bus").string()).c_str(), 1);
}

}  // namespace
}  // namespace vostrel::testing

int main(int argc, char** argv) {
    vostrel::testing::prepareDesktopEntries();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (!vostrel::testing::fixtureFolder().empty())
        std::filesystem::remove_all(vostrel::testing::fixtureFolder(), ignored);
    return result;
}
