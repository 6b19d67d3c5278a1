#pragma once

#include <filesystem>

namespace vostrel::testing {

// The folder of this test run's fixtures: "data/applications" holds the desktop entries
// org.example.Fixture (StartupWMClass=FixtureClass), fixturename, toucher (creates the file
// "touched" in this folder) and broken (no Exec).
std::filesystem::path& fixtureFolder();

}  // namespace vostrel::testing
