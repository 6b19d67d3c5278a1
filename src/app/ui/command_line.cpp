/*
 * Turns the launch arguments into a request, supplies the texts to print for it, and checks
 * whether a display can be reached. parse has no side effects and reports a bad argument in its
 * result, leaving the printing and exiting to the caller. displayProblem reads the environment and
 * may briefly open an X connection of its own, so it is meant to run before Qt starts.
 */
#include "app/ui/command_line.hpp"

#include <xcb/xcb.h>

#include <cstdlib>

#ifndef VOSTREL_VERSION
// Used when the build does not define a version.
#define VOSTREL_VERSION "0"
#endif

namespace vostrel {

CommandLine CommandLine::parse(const std::vector<std::string_view>& arguments) {
    // Help and version are looked for in a pass of their own, so they win over an unknown argument
    // wherever they stand: "--bogus --help" prints the help. If both are given, the first one
    // counts.
    for (const std::string_view argument : arguments) {
        if (argument == "--help" || argument == "-h") return {Request::help, {}};
        if (argument == "--version" || argument == "-v") return {Request::version, {}};
    }
    CommandLine line;
    // The first unknown argument ends the parse and is the one named in the refusal; an --at-login
    // seen before it is dropped.
    for (const std::string_view argument : arguments) {
        // The engine's input back end, passed on to it.
        if (argument == "--input=evdev" || argument == "--input=x11") continue;
        if (argument == "--at-login") {
            line.atLogin = true;
            continue;
        }
        return {Request::refused, std::string(argument)};
    }
    return line;
}

std::string helpText() {
    return "Usage: vostrel [--help | --version]\n"
           "\n"
           "Vostrel gives the extra buttons of your mouse actions of your choosing. Started\n"
           "without options it shows its icon in the panel's tray (and its settings window on\n"
           "the first start), runs Vostrel Mouse, and keeps running when its window is closed.\n"
           "A second start brings the running Vostrel's window forward.\n"
           "\n"
           "  -h, --help     print this help and exit\n"
           "  -v, --version  print the version and exit\n"
           "  --input=evdev|x11\n"
           "                 how Vostrel Mouse reads the mouse: its event devices (every\n"
           "                 desktop; the default on Wayland) or the X server (the default\n"
           "                 on X11)\n"
           "  --at-login     how the login item starts Vostrel: it waits up to 15 seconds for\n"
           "                 the panel's tray (or GNOME's top-bar indicator) and shows its\n"
           "                 window only if none comes\n"
           "\n"
           "Settings are kept in $XDG_CONFIG_HOME/local.vostrel.Vostrel/ (by default under\n"
           "~/.config). vostrel-config checks and migrates exported configuration files.\n";
}

std::string versionText() {
    return std::string("Vostrel ") + VOSTREL_VERSION + "\n";
}

std::string refusedText(std::string_view argument) {
    return "vostrel: unknown argument '" + std::string(argument) + "'. Try 'vostrel --help'.\n";
}

std::string displayProblem() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Another platform plugin asked for by name is Qt's to open and to report.
    if (platform && *platform && std::string_view(platform) != "xcb") return {};
    // A Wayland session: Qt connects there, or says itself why not.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // Applies only when no platform was asked for. With QT_QPA_PLATFORM=xcb the X display is
    // tested even inside a Wayland session.
    if (!platform && wayland && *wayland) return {};
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "Vostrel needs a graphical session, and neither DISPLAY nor WAYLAND_DISPLAY is "
               "set.\n";
    // The null name makes xcb use DISPLAY, the same value the message below quotes.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // xcb_connect returns an object even when it fails, and that object must be released too. The
    // error is read first, because the connection is gone after this call.
    xcb_disconnect(connection);
    if (failed)
        return "Vostrel could not open the X display \"" + std::string(display) +
               "\"; start it inside a graphical session.\n";
    return {};
}

}  // namespace vostrel
