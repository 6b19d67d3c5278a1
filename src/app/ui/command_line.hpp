#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vostrel {

// What a launch of `vostrel` asks for. Anything it does not know is refused before any part of
// the program starts.
struct CommandLine {
    enum class Request { run, help, version, refused };

    Request request = Request::run;
    // For `refused`: the argument that was not understood.
    std::string argument;
    // Started by the login item: nothing is shown until the panel's tray (or GNOME's top-bar
    // indicator) is up, and the window only if none comes.
    bool atLogin = false;

    [[nodiscard]] static CommandLine parse(const std::vector<std::string_view>& arguments);
};

// The texts printed for --help and --version, and for a refused argument.
[[nodiscard]] std::string helpText();
[[nodiscard]] std::string versionText();
[[nodiscard]] std::string refusedText(std::string_view argument);

// Why the program cannot show anything on this desktop, or empty when it can: the X display
// is tried before Qt, which would otherwise abort with advice about reinstalling.
[[nodiscard]] std::string displayProblem();

}  // namespace vostrel
