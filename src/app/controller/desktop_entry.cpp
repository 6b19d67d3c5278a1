#include "app/controller/desktop_entry.hpp"

#include <filesystem>
#include <fstream>

namespace vostrel {

namespace {

constexpr std::string_view extension = ".desktop";

std::string trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The entry holds a [Desktop Entry] group whose Type, when given, is Application.
bool isApplication(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool inEntry = false;
    bool found = false;
    std::string type = "Application";
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            found = found || inEntry;
            continue;
        }
        const auto equals = line.find('=');
        if (inEntry && equals != std::string::npos && trimmed(line.substr(0, equals)) == "Type")
            type = trimmed(line.substr(equals + 1));
    }
    return found && type == "Application";
}

}  // namespace

std::optional<DesktopApplication> desktopApplication(const std::string& location) {
    std::error_code error;
    const std::filesystem::path path =
        std::filesystem::absolute(location, error).lexically_normal();
    if (error) return std::nullopt;
    const std::string file = path.filename().string();
    if (file.size() <= extension.size() || !file.ends_with(extension)) return std::nullopt;
    if (!std::filesystem::is_regular_file(path, error) || !isApplication(path)) return std::nullopt;

    const std::string name = file.substr(0, file.size() - extension.size());
    // Within the nearest "applications" folder the id names the subfolders too.
    std::string identifier = name;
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
    return DesktopApplication{identifier, name};
}

}  // namespace vostrel
