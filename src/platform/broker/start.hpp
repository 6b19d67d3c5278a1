#pragma once

#include <sys/stat.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::broker {

// The environment variables the broker passes on to the engine: the display, the session,
// the locale, XDG_*, HOME, PATH, the session bus and the back-end choice. Nothing else, so
// that no variable that makes a library load code (QT_PLUGIN_PATH, GIO_EXTRA_MODULES,
// GTK_MODULES, LD_*) reaches a process holding the group.
[[nodiscard]] bool passedOn(std::string_view entry);
[[nodiscard]] std::vector<std::string> allowedEnvironment(const char* const* environment);

// The engine's arguments as the main program gives them: any "--input=x11" or
// "--input=evdev", then "--vostrel", a process number in decimal and a UUID. None for
// anything else.
[[nodiscard]] std::optional<std::vector<std::string>> engineArguments(
    const std::vector<std::string>& arguments);

// Where the engine lies beside the broker.
inline constexpr std::string_view engineBesideBroker =
    "Vostrel Mouse.app/Contents/MacOS/Vostrel Mouse";

using StatOf = std::function<std::optional<struct stat>(const std::string&)>;

// The engine's path beside the broker at `broker` (an absolute path without symbolic links),
// when it and every folder above it belong to root and no one else may write to them: a
// caller cannot put another program there. None otherwise.
[[nodiscard]] std::optional<std::string> trustedEngine(const std::string& broker,
                                                       const StatOf& statOf);

// lstat, none when it fails.
[[nodiscard]] std::optional<struct stat> linkStatus(const std::string& path);

// Opens /dev/null on each of descriptors 0 to 2 that is closed, so that nothing the broker or
// the engine opens takes their place.
[[nodiscard]] bool fillStandardDescriptors();

}  // namespace vostrel::broker
