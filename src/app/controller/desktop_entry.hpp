#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vostrel {

// An application as the profile commands know it.
struct DesktopApplication {
    // The desktop-entry id without ".desktop": the key of its profile.
    std::string identifier;
    // The file name without its extension.
    std::string name;
    // The entry's Name in the user's language (Name[ll_CC], Name[ll], else Name); empty when
    // the entry has none.
    std::string title = {};
    // The entry's Icon: an icon theme name or an absolute path; may be empty.
    std::string icon = {};
    // The entry asks not to be listed (NoDisplay or Hidden).
    bool hidden = false;

    // What a person calls it: the title, else the file name.
    [[nodiscard]] const std::string& shownName() const { return title.empty() ? name : title; }

    bool operator==(const DesktopApplication&) const = default;
};

// The application of a desktop entry file, or nothing when the file is not a readable entry
// of an application. Inside an "applications" folder the id carries its subfolders joined with
// "-", as desktop-entry ids do. `locale` is the messages locale ("de_DE.UTF-8@euro"); empty
// takes LC_ALL, LC_MESSAGES or LANG.
[[nodiscard]] std::optional<DesktopApplication> desktopApplication(const std::string& path,
                                                                   std::string locale = {});

// The applications installed for the user, one per id (the first data folder holding it wins,
// as XDG_DATA_HOME before XDG_DATA_DIRS), those that ask to be hidden left out, by title.
// Each comes with the path of its entry.
struct InstalledApplication {
    DesktopApplication application;
    std::string path;
};
[[nodiscard]] std::vector<InstalledApplication> installedApplications(
    const std::vector<std::string>& dataFolders, const std::string& locale = {});
// XDG_DATA_HOME (default ~/.local/share) and XDG_DATA_DIRS (default /usr/local/share and
// /usr/share), in that order.
[[nodiscard]] std::vector<std::string> dataFolders();

}  // namespace vostrel
