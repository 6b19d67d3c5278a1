/*
 * Finds out what stands between the engine and the input devices, and words the way to fix it.
 * setupFacts does the probing, of files, groups, the environment and logind's state; setupAbout
 * and setupAdvice turn its result into text and shell commands and touch nothing themselves. The
 * advice names one obstacle at a time, starting with the one the others depend on, so the facts
 * must be gathered anew after each fix.
 */
#include "platform/evdev/setup_advice.hpp"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/broker/installed.hpp"
#include "platform/broker/start.hpp"
#include "platform/evdev/access.hpp"

namespace vostrel::evdev {
namespace {

namespace fs = std::filesystem;

// Prose names their files with a non-breaking hyphen, so that no name is broken across lines;
// the commands keep the plain one.
constexpr const char* brokerName = "vostrel\u2011input";

// Makes a path one shell word. A single quote cannot stand inside single quotes, so each closes
// the quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string& path) {
    std::string out = "'";
    for (const char c : path) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A rule under /usr/local/lib matches none of these, so ruleCommands has it copied to
// /etc/udev/rules.d.
bool systemRules(const std::string& path) {
    return path.starts_with("/usr/lib/udev/rules.d/") || path.starts_with("/etc/udev/rules.d/") ||
           path.starts_with("/lib/udev/rules.d/");
}

// The commands that put the rule where udev reads it and have udev apply it to /dev/uinput.
std::vector<std::string> ruleCommands(const std::string& rules) {
    std::vector<std::string> commands;
    if (!rules.empty() && !systemRules(rules))
        commands.push_back("sudo install -m 644 " + quoted(rules) + " /etc/udev/rules.d/");
    // The reload must come before the trigger, which runs the device through the rules udev has
    // loaded by then.
    commands.push_back("sudo udevadm control --reload-rules");
    commands.push_back("sudo udevadm trigger --sysname-match=uinput");
    return commands;
}

constexpr const char* orInput =
    " (Putting yourself in the group input would also do, but it lets every program you run "
    "read what you type and type as you.)";

}  // namespace

std::string setupAbout(const SetupFacts& facts) {
    return std::string(facts.wayland ? "On Wayland" : "With the evdev back end") +
           " Vostrel Mouse takes the mice from the kernel’s input devices and types on a "
           "virtual keyboard of its own. Only its input broker may open them for it, so no other "
           "program you run gains that access. Check Again verifies access.";
}

SetupAdvice setupAdvice(const SetupFacts& facts) {
    // Asked first, because without the device its group and mode cannot be judged: setupFacts then
    // reports uinputForInput false as well.
    if (!facts.uinputExists)
        return {"The uinput module is not loaded. Load it, then click Check Again:",
                {"sudo modprobe uinput"}};
    using Broker = SetupFacts::Broker;
    // Here a way to the devices exists, through the broker or directly, so the cause lies
    // elsewhere: the rule, the seat, or another program.
    if (facts.broker == Broker::installed || facts.direct) {
        if (!facts.uinputForInput)
            return {"Vostrel’s udev rule, which gives the uinput device to the group input, is "
                    "not in place. Put it in place and have udev apply it, then click Check "
                    "Again:",
                    ruleCommands(facts.rulesPath)};
        // The seat matters only on the way through the broker; a user with direct access is not
        // asked for one.
        if (facts.broker == Broker::installed && !facts.seatSession)
            return {"Vostrel Mouse works only in a session on the computer’s own screen and "
                    "keyboard, and logind knows no such session for this one. Log in there, "
                    "then click Check Again.",
                    {}};
        return {"Vostrel Mouse could not take the mice. Quit other mouse utilities and click "
                "Check Again, or restart Vostrel.",
                {}};
    }
    // From here on there is no direct access and the broker is plain, in the user's own folders or
    // missing.
    SetupAdvice advice;
    advice.text = std::string("Vostrel Mouse may open the mice and the uinput device only through "
                              "its input broker, ") +
                  brokerName + ", which must belong to root and the group input with mode 2755. ";
    switch (facts.broker) {
        case Broker::plain:
            advice.text += "Give it that owner and mode, then click Check Again:";
            // The owner comes before the mode, since chown clears the set-group-ID bit of an
            // executable and would undo the 2 in 2755.
            advice.commands = {"sudo chown root:input " + quoted(facts.brokerPath),
                               "sudo chmod 2755 " + quoted(facts.brokerPath)};
            break;
        case Broker::ownFolders:
        case Broker::missing:
            if (!facts.buildTree.empty()) {
                advice.text +=
                    "It serves only from folders that only root may change, and this Vostrel "
                    "runs from a build tree: install it for the whole system, then start "
                    "/usr/local/bin/vostrel:";
                advice.commands = {"sudo cmake --install " + quoted(facts.buildTree) +
                                   " --prefix /usr/local"};
                // The path is written out because the rule lies there only after the install
                // command above has run.
                for (auto& command : ruleCommands("/usr/local/lib/udev/rules.d/70-vostrel.rules"))
                    advice.commands.push_back(std::move(command));
            } else {
                advice.text +=
                    "It serves only from folders that only root may change, and this Vostrel "
                    "is installed in your own: install Vostrel’s package instead, then click "
                    "Check Again:";
                // The leading ./ makes apt take a file, not a package name; the command is for the
                // folder holding the package.
                advice.commands = {"sudo apt-get install ./vostrel_*.deb"};
            }
            break;
        // Dealt with before the switch; listed so that every value has its case.
        case Broker::installed:
            break;
    }
    if (facts.broker == Broker::plain && !facts.uinputForInput)
        for (auto& command : ruleCommands(facts.rulesPath))
            advice.commands.push_back(std::move(command));
    advice.text += orInput;
    return advice;
}

SetupFacts setupFacts(const std::string& app) {
    SetupFacts facts;
    const char* session = std::getenv("XDG_SESSION_TYPE");
    facts.wayland = (session && std::string_view(session) == "wayland") ||
                    std::getenv("WAYLAND_DISPLAY") != nullptr;
    // `app` must have no trailing slash: parent_path would then give the folder itself, and the
    // paths taken from it below would be one level off.
    const fs::path folder(app);
    const fs::path engine = folder / "Contents/Helpers/Vostrel Mouse.app";
    facts.brokerPath = broker::brokerBeside(engine.string());

    struct stat uinput {};
    facts.uinputExists = ::stat("/dev/uinput", &uinput) == 0;
    const group* input = ::getgrnam("input");
    // The group must have exactly read and write: mode 0660 passes, 0640 and 0670 do not.
    facts.uinputForInput = facts.uinputExists && input && uinput.st_gid == input->gr_gid &&
                           (uinput.st_mode & S_IRWXG) == (S_IRGRP | S_IWGRP);
    facts.direct = !accessProblem(accessFacts());

    struct stat status {};
    // An installed broker counts only if trustedEngine accepts its path too. Otherwise existence
    // is asked before the folders, so a broker that is not there is reported missing wherever it
    // would lie.
    if (broker::installedBroker(engine.string()))
        facts.broker = broker::trustedEngine(facts.brokerPath, broker::linkStatus)
                           ? SetupFacts::Broker::installed
                           : SetupFacts::Broker::ownFolders;
    else if (::stat(facts.brokerPath.c_str(), &status) != 0)
        facts.broker = SetupFacts::Broker::missing;
    else if (broker::trustedEngine(facts.brokerPath, broker::linkStatus))
        facts.broker = SetupFacts::Broker::plain;
    else
        facts.broker = SetupFacts::Broker::ownFolders;

    // prefix/lib/vostrel/Vostrel.app beside prefix/lib/udev/rules.d; a build tree holds the
    // application folder at its top.
    const fs::path rules = folder.parent_path().parent_path() / "udev/rules.d/70-vostrel.rules";
    std::error_code ignored;
    // For /usr/lib/vostrel/Vostrel.app this looks at /usr/lib/udev/rules.d/70-vostrel.rules. With
    // the error code, a folder that cannot be read counts as having no rule instead of throwing.
    if (fs::exists(rules, ignored)) facts.rulesPath = rules.string();
    if (fs::exists(folder.parent_path() / "CMakeCache.txt", ignored))
        facts.buildTree = folder.parent_path().string();

    // Where logind runs, this session must be one of a seat's.
    if (fs::exists("/run/systemd/seats", ignored)) {
        const char* id = std::getenv("XDG_SESSION_ID");
        // False until a seat is found; without logind the default, true, stands.
        facts.seatSession = false;
        // The id becomes a file name, so an empty one or one with a slash is not looked up.
        if (id && *id && std::string_view(id).find('/') == std::string_view::npos) {
            std::ifstream state(std::string("/run/systemd/sessions/") + id);
            // "SEAT=" is 5 characters long, so SEAT=seat0 counts and an empty value does not. A
            // file that cannot be opened yields no lines, hence no seat.
            for (std::string line; std::getline(state, line);)
                if (line.starts_with("SEAT=") && line.size() > 5) facts.seatSession = true;
        }
    }
    return facts;
}

}  // namespace vostrel::evdev
