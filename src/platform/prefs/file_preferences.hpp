#pragma once

#include <cstddef>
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
//
// A value the folder refuses (full, read-only, or an entry there that cannot be read) is kept
// for the session in a second folder, in the per-user temporary directory, where both programs
// look first; the write still reports its failure. That copy counts only while the entry in the
// folder is the one it was written over, so a later successful write, or a file the user puts
// back, wins over it.
class FilePreferences final : public Preferences {
public:
    // $XDG_CONFIG_HOME/local.vostrel.Vostrel, or ~/.config/local.vostrel.Vostrel.
    [[nodiscard]] static std::filesystem::path defaultFolder();
    // local.vostrel.Vostrel in the per-user temporary directory; nothing when there is none.
    [[nodiscard]] static std::optional<std::filesystem::path> defaultSessionFolder();

    // The folders are created (mode 0700) on the first write.
    explicit FilePreferences(std::filesystem::path folder,
                             std::optional<std::filesystem::path> session = std::nullopt);

    [[nodiscard]] const std::filesystem::path& folder() const { return folder_; }

    // Only regular files are read, opened without blocking and read no further than the limit.
    [[nodiscard]] Result<std::optional<std::string>> data(std::string_view key,
                                                          std::size_t limit) const override;
    // Never replaces an entry that exists but cannot be read.
    [[nodiscard]] Result<void> set(std::string_view key, std::string_view bytes) override;
    // A second name for the file (a hard link), so even a huge entry costs nothing to keep.
    [[nodiscard]] Result<void> keep(std::string_view from, std::string_view to) override;
    [[nodiscard]] Result<void> remove(std::string_view key) override;
    // Each write already synced its file; this syncs the folder so the renames last too.
    [[nodiscard]] Result<void> flush() override;
    [[nodiscard]] std::string location(std::string_view key) const override;
    void refresh() override;

    // Removes the temporary files that writes cut short by a crash or a kill left behind.
    // Writers hold a lock on the folder while their temporary file exists, so a file found
    // while holding that lock belongs to no live writer.
    void removeStaleTemporaryFiles();

private:
    // The session copy of the key's value while it counts, no longer than `limit`.
    [[nodiscard]] std::optional<std::string> sessionCopy(std::string_view key,
                                                         std::size_t limit) const;

    std::filesystem::path folder_;
    std::optional<std::filesystem::path> session_;
};

}  // namespace vostrel
