#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "model/result.hpp"
#include "platform/preferences.hpp"

namespace vostrel {

// Preferences as one file per key in a folder, each holding the value's bytes exactly. A write
// replaces the file atomically (temporary file in the same folder, fsync, rename); reads always
// go to the files, so what the other program flushed is seen at once.
class FilePreferences final : public Preferences {
public:
    // $XDG_CONFIG_HOME/local.vostrel.Vostrel, or ~/.config/local.vostrel.Vostrel.
    [[nodiscard]] static std::filesystem::path defaultFolder();

    // The folder is created (mode 0700) on the first write.
    explicit FilePreferences(std::filesystem::path folder);

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    [[nodiscard]] std::optional<std::string> data(std::string_view key) const override;
    [[nodiscard]] Result<void> set(std::string_view key, std::string_view bytes) override;
    [[nodiscard]] Result<void> remove(std::string_view key) override;
    // Each write already synced its file; this syncs the folder so the renames last too.
    [[nodiscard]] Result<void> flush() override;
    void refresh() override;

private:
    [[nodiscard]] Result<void> ensureFolder() const;

    std::filesystem::path folder_;
};

}  // namespace vostrel
