// The Wayland tests run with a Qt event loop (the trackers read their sockets through it) and
// a private set of desktop entries, so that app ids resolve against known fixtures.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

std::filesystem::path prepareDesktopEntries() {
    char pattern[] = "/tmp/vostrel-wayland-tests-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) return {};
    const std::filesystem::path folder = made;
    const auto applications = folder / "data" / "applications";
    std::filesystem::create_directories(applications);
    // weston-flower's app id names no entry; this one claims it by its window class.
    std::ofstream(applications / "org.example.Flower.desktop")
        << "[Desktop Entry]\nType=Application\nName=Flower\nExec=weston-flower\n"
           "StartupWMClass=org.freedesktop.weston.flower\n";
    std::ofstream(applications / "org.example.Window.desktop")
        << "[Desktop Entry]\nType=Application\nName=Window\nExec=true\n";
    setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    setenv("XDG_DATA_DIRS", (folder / "data").c_str(), 1);
    // No session bus but the ones the tests start.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (folder / "no-bus").string()).c_str(), 1);
    return folder;
}

}  // namespace

int main(int argc, char** argv) {
    const auto folder = prepareDesktopEntries();
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
    return result;
}
