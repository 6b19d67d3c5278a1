#pragma once

#include <optional>
#include <string>

namespace vostrel {

// An application as the profile commands know it.
struct DesktopApplication {
    // The desktop-entry id without ".desktop": the key of its profile.
    std::string identifier;
    // The file name without its extension.
    std::string name;

    bool operator==(const DesktopApplication&) const = default;
};

// The application of a desktop entry file, or nothing when the file is not a readable entry
// of an application. Inside an "applications" folder the id carries its subfolders joined with
// "-", as desktop-entry ids do.
[[nodiscard]] std::optional<DesktopApplication> desktopApplication(const std::string& path);

}  // namespace vostrel
