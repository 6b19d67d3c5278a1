#pragma once

#include "platform/file_dialogs.hpp"

namespace vostrel {

// The open and save panels as Qt file dialogs, modal on the main thread.
class QtFileDialogs final : public FileDialogs {
public:
    [[nodiscard]] std::optional<std::string> saveJson(const std::string& name) override;
    [[nodiscard]] std::optional<std::string> openJson() override;
    [[nodiscard]] std::optional<std::string> openApplication(
        const std::string& folder, const std::vector<std::string>& running) override;
};

}  // namespace vostrel
