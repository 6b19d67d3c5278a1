#pragma once

#include <filesystem>
#include <optional>

#include "platform/process.hpp"

namespace vostrel {

// The application folder that holds an executable: its folder with "Contents/MacOS/<name>"
// removed ("…/Vostrel.app/Contents/MacOS/Vostrel" → "…/Vostrel.app"); nothing when the
// executable does not sit in such a folder.
[[nodiscard]] std::optional<std::filesystem::path> bundleOf(
    const std::filesystem::path& executable);

// Processes as Linux shows them under /proc: a process's application is the folder around
// its executable (/proc/<pid>/exe, links resolved), and ending the program quits the Qt event
// loop.
class ProcProcess final : public Process {
public:
    // procRoot is "/proc" but for tests.
    explicit ProcProcess(std::filesystem::path procRoot = "/proc") : proc_(std::move(procRoot)) {}

    [[nodiscard]] std::optional<RunningApplication> application(std::int32_t pid) const override;
    [[nodiscard]] std::filesystem::path bundle() const override;
    [[nodiscard]] std::filesystem::path resolve(
        const std::filesystem::path& location) const override;
    [[nodiscard]] std::optional<std::filesystem::path> temporaryDirectory() const override;
    bool endWithParent(std::int32_t parent) override;
    void terminate() override;

private:
    std::filesystem::path proc_;
    bool terminating_ = false;
};

}  // namespace vostrel
