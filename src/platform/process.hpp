#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vostrel {

// A running application as found by its process number.
struct RunningApplication {
    // Its application folder ("…/Vostrel.app"); nothing when it does not sit in one.
    std::optional<std::filesystem::path> bundle;
    bool terminated = false;
};

// What the engine needs of its own process and of others. Main thread only. The exit watch
// of another process is the ProcessWatch port.
class Process {
public:
    virtual ~Process() = default;

    // The application with this process number, or nothing when no such process runs.
    [[nodiscard]] virtual std::optional<RunningApplication> application(std::int32_t pid) const = 0;
    // The engine's own application folder ("…/Vostrel Mouse.app").
    [[nodiscard]] virtual std::filesystem::path bundle() const = 0;
    // The location with every symbolic link resolved; the location itself when it cannot be.
    [[nodiscard]] virtual std::filesystem::path resolve(
        const std::filesystem::path& location) const = 0;
    // The per-user temporary directory both programs derive the same way; nothing when it is
    // missing or unsafe.
    [[nodiscard]] virtual std::optional<std::filesystem::path> temporaryDirectory() const = 0;
    // Has the kernel end this process the moment `parent`, which must be its parent process,
    // ends, in whatever way and whatever state this process is in; false when `parent` is not
    // its parent. The kernel tells at the end of the parent's thread that started this process,
    // before a dying parent's other threads are gone (an exit watch waits for those).
    virtual bool endWithParent(std::int32_t parent) = 0;
    // Ends the program: the main event loop returns soon after, and at once when it has not
    // started yet (a launch that gives up). Never destroys the caller synchronously; calling it
    // again does nothing more.
    virtual void terminate() = 0;
};

}  // namespace vostrel
