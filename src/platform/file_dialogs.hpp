#pragma once

#include <optional>
#include <string>

namespace vostrel {

// Modal open and save dialogs. Each gives the chosen path, or nothing when cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Saving a JSON file, proposing `name`.
    [[nodiscard]] virtual std::optional<std::string> saveJson(const std::string& name) = 0;
    // Opening a JSON file.
    [[nodiscard]] virtual std::optional<std::string> openJson() = 0;
    // Choosing an application's desktop entry, starting in `folder`.
    [[nodiscard]] virtual std::optional<std::string> openApplication(const std::string& folder) = 0;
};

}  // namespace vostrel
