/*
 * Checks what the broker takes from its caller and its surroundings before it starts the engine.
 * main fills descriptors 0 to 2 first, then checks the arguments, derives the engine's path from
 * the broker's own, and filters the environment. A refused argument list or path gives none, while
 * an environment entry not on the lists is just left out.
 */
#include "platform/broker/start.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace vostrel::broker {
namespace {

constexpr std::array<std::string_view, 14> namedVariables = {
    "DISPLAY",          "WAYLAND_DISPLAY",     "XAUTHORITY",
    "HOME",             "PATH",                "DBUS_SESSION_BUS_ADDRESS",
    "LANG",             "LANGUAGE",            "DESKTOP_SESSION",
    "SWAYSOCK",         "HYPRLAND_INSTANCE_SIGNATURE", "KDE_SESSION_VERSION",
    "KDE_FULL_SESSION", "VOSTREL_INPUT",
};
constexpr std::array<std::string_view, 2> namedPrefixes = {"XDG_", "LC_"};

// A leading zero is refused, and with it "0" itself; ten digits are the most allowed.
bool decimal(std::string_view text) {
    if (text.empty() || text.size() > 10 || text[0] == '0') return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Groups of 8, 4, 4, 4 and 12 hexadecimal digits in either case, so the hyphens fall at 8, 13, 18
// and 23.
bool uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') ||
                                  (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

}  // namespace

// "XDG_RUNTIME_DIR=/run" and "HOME=/root" stay; "LD_PRELOAD=x", "XDG_=x" and an entry without a
// name or '=' go.
bool passedOn(std::string_view entry) {
    const auto equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    const std::string_view name = entry.substr(0, equals);
    if (std::find(namedVariables.begin(), namedVariables.end(), name) != namedVariables.end())
        return true;
    return std::any_of(namedPrefixes.begin(), namedPrefixes.end(), [&](std::string_view prefix) {
        return name.size() > prefix.size() && name.starts_with(prefix);
    });
}

std::vector<std::string> allowedEnvironment(const char* const* environment) {
    std::vector<std::string> kept;
    for (; environment && *environment; ++environment)
        if (passedOn(*environment)) kept.emplace_back(*environment);
    return kept;
}

std::optional<std::vector<std::string>> engineArguments(
    const std::vector<std::string>& arguments) {
    std::size_t at = 0;
    while (at < arguments.size() &&
           (arguments[at] == "--input=x11" || arguments[at] == "--input=evdev"))
        ++at;
    // at cannot exceed the size, so the subtraction does not wrap, and the count is tested before
    // the three elements are read.
    if (arguments.size() - at != 3 || arguments[at] != "--vostrel" ||
        !decimal(arguments[at + 1]) || !uuid(arguments[at + 2]))
        return std::nullopt;
    return arguments;
}

std::optional<std::string> trustedEngine(const std::string& broker, const StatOf& statOf) {
    // An absolute path without empty, "." or ".." components, as /proc/self/exe gives it.
    if (!broker.starts_with('/')) return std::nullopt;
    for (std::size_t at = 1; at <= broker.size();) {
        const std::size_t end = std::min(broker.find('/', at), broker.size());
        const std::string_view part = std::string_view(broker).substr(at, end - at);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        at = end + 1;
    }
    const std::string engine =
        broker.substr(0, broker.rfind('/') + 1) + std::string(engineBesideBroker);
    // With linkStatus, which does not follow links, a symbolic link is neither a regular file nor
    // a folder and so is refused.
    auto trusted = [&](const std::string& path, bool file) {
        const auto status = statOf(path);
        if (!status || status->st_uid != 0 || (status->st_mode & (S_IWGRP | S_IWOTH)) != 0)
            return false;
        return file ? S_ISREG(status->st_mode) : S_ISDIR(status->st_mode);
    };
    if (!trusted(engine, true)) return std::nullopt;
    // The folders up to the root count as well, since write access to one would allow swapping
    // what lies below it. "/usr/lib/v" is followed by "/usr/lib", "/usr" and, from the empty
    // string, "/".
    for (std::string folder = engine.substr(0, engine.rfind('/'));;) {
        if (folder.empty()) folder = "/";
        if (!trusted(folder, false)) return std::nullopt;
        if (folder == "/") break;
        folder.resize(folder.rfind('/'));
    }
    return engine;
}

std::optional<struct stat> linkStatus(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool fillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        const int opened = ::open("/dev/null", O_RDWR);
        // open takes the lowest free number, and those below are already filled, so it must be fd.
        // Left closed, a number from 0 to 2 could go to the broker's socket.
        if (opened != fd) return false;
    }
    return true;
}

}  // namespace vostrel::broker
