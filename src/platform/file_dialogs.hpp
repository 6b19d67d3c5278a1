#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vostrel {

// Modal open and save dialogs. Each gives the chosen path, or nothing when cancelled.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Saving a JSON file, proposing `name`.
    [[nodiscard]] virtual std::optional<std::string> saveJson(const std::string& name) = 0;
    // Opening a JSON file.
    [[nodiscard]] virtual std::optional<std::string> openJson() = 0;
    // Choosing an application: its desktop entry's absolute path, starting in `folder`, or an
    // application id (which never starts with "/"), one of `running` (the applications seen in
    // front) or typed, for an application without a desktop entry.
    [[nodiscard]] virtual std::optional<std::string> openApplication(
        const std::string& folder, const std::vector<std::string>& running) = 0;
};

}  // namespace vostrel
