#pragma once

#include <filesystem>

namespace vostrel::testing {

// The folder of this test run's fixtures: "data/applications" holds the desktop entries
// org.example.Fixture (StartupWMClass=FixtureClass), fixturename, toucher (creates the file
// "touched" in this folder) and broken (no Exec).
std::filesystem::path& fixtureFolder();

// Makes the fixture folder and points GIO's search at it (the system folders stay after it),
// with no session bus, so nothing may start one for the tests. Call before anything reads the
// environment, and remove the folder at the end.
void prepareDesktopEntries();
void removeDesktopEntries();

}  // namespace vostrel::testing
