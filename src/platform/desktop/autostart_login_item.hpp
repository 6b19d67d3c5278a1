#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/login_item.hpp"

namespace vostrel {

// The login item as an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/local.vostrel.Vostrel.desktop: enabled while the entry exists and is
// not hidden. The entry starts the program with --at-login, so that a start at login waits for
// the panel instead of showing the window.
class AutostartLoginItem final : public LoginItem {
public:
    // `executable` is what the entry starts; `configHome` is where the autostart folder lives.
    AutostartLoginItem(std::filesystem::path executable, std::filesystem::path configHome);

    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config.
    [[nodiscard]] static std::filesystem::path defaultConfigHome();

    [[nodiscard]] Status status() const override;
    [[nodiscard]] std::optional<std::string> enable() override;
    [[nodiscard]] std::optional<std::string> disable() override;
    // Desktops have no common place to approve autostart entries: nothing to open.
    void openSettings() override {}

    [[nodiscard]] std::filesystem::path entry() const;
    // The entry's Exec value.
    [[nodiscard]] std::string exec() const;
    // Rewrites an enabled entry whose Exec is not today's (older versions started the program
    // without --at-login, or from where it was installed then). True when it rewrote it.
    bool update();

private:
    std::filesystem::path executable_;
    std::filesystem::path configHome_;
};

// The Exec value that runs exactly `path`, quoted and escaped for a desktop entry.
[[nodiscard]] std::string desktopExec(const std::string& path);

}  // namespace vostrel
