#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel::evdev {

// Which input back end the engine runs on.
enum class Backend { x11, evdev };

// "--input=evdev" or "--input=x11" among the arguments chooses; else the variable
// VOSTREL_INPUT with the same words; else a Wayland session gets evdev (an X11 tap would see
// only the X clients' pointer) and every other session X11, which needs no set-up.
[[nodiscard]] inline Backend chooseBackend(const std::vector<std::string>& arguments,
                                           std::optional<std::string_view> variable,
                                           std::optional<std::string_view> sessionType,
                                           bool waylandDisplay) {
    auto named = [](std::string_view word) -> std::optional<Backend> {
        if (word == "evdev") return Backend::evdev;
        if (word == "x11") return Backend::x11;
        return std::nullopt;
    };
    for (const auto& argument : arguments) {
        if (argument == "--vostrel") break;
        constexpr std::string_view option = "--input=";
        if (argument.starts_with(option))
            if (auto chosen = named(std::string_view(argument).substr(option.size())))
                return *chosen;
    }
    if (variable)
        if (auto chosen = named(*variable)) return *chosen;
    if (sessionType == "wayland" || waylandDisplay) return Backend::evdev;
    return Backend::x11;
}

}  // namespace vostrel::evdev
