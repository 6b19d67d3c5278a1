/*
 * Turns desktop entry files into application records and gathers the installed ones into a sorted
 * list. The data folders, XDG_DATA_HOME's before those of XDG_DATA_DIRS, are meant as input for
 * the listing, which walks the "applications" folder under each and passes every candidate path to
 * the single-file lookup. That lookup checks the path, parses the file and derives the id. Folder
 * order matters, because the first entry to claim an id shuts out later ones. No state is kept
 * between calls; the environment is read anew when needed.
 */
#include "app/controller/desktop_entry.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace vostrel {

namespace {

constexpr std::string_view extension = ".desktop";

// Stripping "\r" as well lets files with CRLF line ends parse like others.
std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string environmentLocale() {
    // A variable that is set but empty counts as unset, so the next one is tried.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

// The keys of a locale, best first: "Name[de_DE]", "Name[de]", "Name" for "de_DE.UTF-8".
std::vector<std::string> nameKeys(std::string locale) {
    // Cutting here first also reduces "C.UTF-8" to "C", which the test below then recognises.
    if (const auto at = locale.find_first_of(".@"); at != std::string::npos) locale.resize(at);
    std::vector<std::string> keys;
    if (!locale.empty() && locale != "C" && locale != "POSIX") {
        keys.push_back("Name[" + locale + "]");
        if (const auto under = locale.find('_'); under != std::string::npos)
            keys.push_back("Name[" + locale.substr(0, under) + "]");
    }
    keys.emplace_back("Name");
    return keys;
}

// The default type means an entry without a Type key still passes as an application.
struct Entry {
    bool found = false;
    std::string type = "Application";
    std::string title;
    std::string icon;
    bool hidden = false;
};

// The [Desktop Entry] group: Type, the best Name for the locale, Icon, NoDisplay, Hidden.
Entry readEntry(const std::filesystem::path& path, const std::string& locale) {
    Entry entry;
    std::ifstream in(path);
    if (!in) return entry;
    const std::vector<std::string> keys = nameKeys(locale);
    // One past the worst rank. A key outside the list gets this same rank and so never wins. For
    // "de_DE", "Name" (2) gives way to "Name[de]" (1), whatever their order in the file.
    std::size_t best = keys.size();
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other group header switches this off, so the Name or Icon of an action group
            // cannot replace the entry's own.
            inEntry = line == "[Desktop Entry]";
            entry.found = entry.found || inEntry;
            continue;
        }
        const auto equals = line.find('=');
        if (!inEntry || equals == std::string::npos) continue;
        const std::string key = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        if (key == "Type") entry.type = value;
        if (key == "Icon") entry.icon = value;
        if ((key == "NoDisplay" || key == "Hidden") && value == "true") entry.hidden = true;
        const auto rank = std::find(keys.begin(), keys.end(), key) - keys.begin();
        if (static_cast<std::size_t>(rank) < best) {
            best = static_cast<std::size_t>(rank);
            entry.title = value;
        }
    }
    return entry;
}

}  // namespace

std::optional<DesktopApplication> desktopApplication(const std::string& location,
                                                     std::string locale) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(location, error).lexically_normal();
    if (error) return std::nullopt;
    const std::string file = path.filename().string();
    // The size test turns away a file called just ".desktop", which would leave an empty name.
    if (file.size() <= extension.size() || !file.ends_with(extension)) return std::nullopt;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    if (locale.empty()) locale = environmentLocale();
    const Entry entry = readEntry(path, locale);
    if (!entry.found || entry.type != "Application") return std::nullopt;

    const std::string name = file.substr(0, file.size() - extension.size());
    // Within the nearest "applications" folder the id names the subfolders too.
    std::string identifier = name;
    // Climbs from the file towards the root, where no relative part is left and the loop ends.
    // "/usr/share/applications/kde/foo.desktop" gives "kde-foo"; without such a folder the id
    // stays the file name.
    for (auto folder = path.parent_path(); folder.has_relative_path();
         folder = folder.parent_path()) {
        if (folder.filename() == "applications") {
            std::string relative = path.lexically_relative(folder).string();
            relative.resize(relative.size() - extension.size());
            for (char& c : relative)
                if (c == '/') c = '-';
            identifier = relative;
            break;
        }
    }
    return DesktopApplication{identifier, name, entry.title, entry.icon, entry.hidden};
}

std::vector<InstalledApplication> installedApplications(const std::vector<std::string>& folders,
                                                        const std::string& locale) {
    std::vector<InstalledApplication> found;
    std::set<std::string> seen;
    for (const std::string& folder : folders) {
        const std::filesystem::path root = std::filesystem::path(folder) / "applications";
        std::error_code error;
        std::vector<std::filesystem::path> files;
        // A missing folder sets the error at once and yields no files; an error midway ends the
        // walk but keeps what was gathered.
        for (auto it = std::filesystem::recursive_directory_iterator(root, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
            if (it->path().extension() == extension) files.push_back(it->path());
        // Directory order is unspecified, and "a/b.desktop" and "a-b.desktop" share the id "a-b".
        // Sorting fixes which one wins: here the first.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            auto application = desktopApplication(file.string(), locale);
            // A rejected file does not claim its id, so a later folder can still supply it.
            if (!application) continue;
            // A hidden entry earlier in the search order hides the same id further on.
            if (!seen.insert(application->identifier).second || application->hidden) continue;
            found.push_back({std::move(*application), file.string()});
        }
    }
    // Stable, so equal names stay in search order. The comparison is bytewise: "Zed" comes before
    // "apple".
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return a.application.shownName() < b.application.shownName();
    });
    return found;
}

std::vector<std::string> dataFolders() {
    std::vector<std::string> folders;
    const char* home = std::getenv("XDG_DATA_HOME");
    const char* user = std::getenv("HOME");
    if (home && *home)
        folders.emplace_back(home);
    else if (user && *user)
        folders.push_back(std::string(user) + "/.local/share");
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string list = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    // Empty parts are skipped: "/a::/b" gives "/a" and "/b". After the last part, start becomes
    // size + 1, which ends the loop.
    for (std::size_t start = 0; start <= list.size();) {
        const auto end = std::min(list.find(':', start), list.size());
        if (end > start) folders.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return folders;
}

}  // namespace vostrel
