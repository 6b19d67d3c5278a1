#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vostrel::evdev {

// What the main program finds of the evdev back end's set-up.
struct SetupFacts {
    enum class Broker {
        installed,  // root:input 2755 in folders only root may change
        plain,      // in root's folders, but not root:input 2755
        ownFolders, // in folders of the user's (a build tree, an install in the home)
        missing,
    };
    bool wayland = true;          // the session is Wayland's (else the evdev back end was chosen)
    bool uinputExists = true;     // the uinput module is loaded
    bool uinputForInput = true;   // /dev/uinput belongs to the group input, which may write it
    bool direct = false;          // the engine may open the nodes itself (a user in input)
    bool seatSession = true;      // a logind session with a seat is this one, or no logind runs
    Broker broker = Broker::installed;
    std::string brokerPath;       // where the broker lies beside the engine
    std::string rulesPath;        // the udev rule installed with this Vostrel, empty if none
    std::string buildTree;        // the build folder, when Vostrel runs from one
};

// One paragraph and the exact commands that fix it, each command on a line of its own.
struct SetupAdvice {
    std::string text;
    std::vector<std::string> commands;

    friend bool operator==(const SetupAdvice&, const SetupAdvice&) = default;
};

// The paragraph that says how the engine gets its access on this session.
[[nodiscard]] std::string setupAbout(const SetupFacts& facts);

// What keeps the engine from its access and how to fix it; always something, since it is
// asked only while the engine reports no access.
[[nodiscard]] SetupAdvice setupAdvice(const SetupFacts& facts);

// The facts of this machine now, for the main program in the application folder `app`.
[[nodiscard]] SetupFacts setupFacts(const std::string& app);

}  // namespace vostrel::evdev
