/*
 * Builds a throwaway data folder with a few desktop entries and points the process environment at
 * it, then deletes it on request. The folder's path is shared through one static that stays empty
 * until preparation succeeds.
 */
#include "desktop_entries.hpp"

#include <stdlib.h>

#include <fstream>
#include <string>
#include <system_error>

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

}  // namespace

void prepareDesktopEntries() {
    // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to a
    // literal.
    char pattern[] = "/tmp/vostrel-desktop-entries-XXXXXX";
    const char* made = mkdtemp(pattern);
    // On failure the folder path stays empty and the environment is untouched.
    if (!made) return;
    fixtureFolder() = made;
    const auto applications = fixtureFolder() / "data" / "applications";
    std::filesystem::create_directories(applications);
    writeEntry(applications / "org.example.Fixture.desktop",
               "Name=Fixture\nExec=true\nStartupWMClass=FixtureClass\n");
    writeEntry(applications / "fixturename.desktop", "Name=Fixture Name\nExec=true\n");
    // Launching this entry leaves a file behind, so a test can see that the command ran.
    writeEntry(applications / "toucher.desktop",
               "Name=Toucher\nExec=touch " + (fixtureFolder() / "touched").string() + "\n");
    writeEntry(applications / "broken.desktop", "Name=Broken\n");
    setenv("XDG_DATA_HOME", (fixtureFolder() / "data").c_str(), 1);
    // The system folders stay, for openbox's theme.
    setenv("XDG_DATA_DIRS",
           ((fixtureFolder() / "data").string() + ":/usr/local/share:/usr/share").c_str(), 1);
    // Nothing here creates a socket at this path, so connecting to the bus fails.
    setenv("DBUS_SESSION_BUS_ADDRESS",
           ("unix:path=" + (fixtureFolder() / "no-bus").string()).c_str(), 1);
}

void removeDesktopEntries() {
    // Taking an error code keeps a failed removal from throwing.
    std::error_code ignored;
    if (!fixtureFolder().empty()) std::filesystem::remove_all(fixtureFolder(), ignored);
}

}  // namespace vostrel::testing
