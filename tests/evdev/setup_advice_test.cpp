// What the access view says on the evdev back end: per situation, what is missing, where, and
// the exact commands.
#include <gtest/gtest.h>

#include "platform/evdev/setup_advice.hpp"

namespace vostrel::evdev {
namespace {

using Broker = SetupFacts::Broker;
using Commands = std::vector<std::string>;

// The same path stands in the facts and in the expected chown and chmod commands.
const std::string broker = "/usr/lib/vostrel/Vostrel.app/Contents/Helpers/vostrel-input";

// The situation with nothing missing, apart from the defaults of SetupFacts. Each case starts from
// it and changes only what it is about, so the advice can be traced to that change.
SetupFacts installed() {
    SetupFacts facts;
    facts.brokerPath = broker;
    facts.rulesPath = "/usr/lib/udev/rules.d/70-vostrel.rules";
    return facts;
}

// The rows cover both kinds of outcome: something missing that commands can put right, and
// situations where no command helps and the list must be empty.
TEST(SetupAdvice, EachSituationNamesWhatIsMissingAndTheCommands) {
    const std::string build = "/home/ann/vostrel/build/default";
    const std::string home = "/home/ann/.local/lib/vostrel/Vostrel.app/Contents/Helpers/vostrel-input";
    // Shared by the cases that end with the rule being applied. The rules are reloaded before the
    // trigger, as the trigger would otherwise run the old ones on the device.
    const Commands applyRule = {"sudo udevadm control --reload-rules",
                                "sudo udevadm trigger --sysname-match=uinput"};
    const struct {
        const char* what;
        SetupFacts facts;
        // Only the beginning of the text is compared, so its later wording may change freely. The
        // commands must match in full and in order.
        const char* starts;
        Commands commands;
    } cases[] = {
        {"no uinput module", [] { auto f = installed(); f.uinputExists = false; return f; }(),
         "The uinput module is not loaded.", {"sudo modprobe uinput"}},
        {"the rule is not applied", [] { auto f = installed(); f.uinputForInput = false; return f; }(),
         "Vostrel’s udev rule, which gives the uinput device to the group input, is not in place.",
         applyRule},
        {"the rule lies under another prefix",
         [] {
             auto f = installed();
             f.uinputForInput = false;
             // A rule under this prefix is first copied to /etc/udev/rules.d and only then
             // reloaded; with the path in installed() the copy is not asked for.
             f.rulesPath = "/usr/local/lib/udev/rules.d/70-vostrel.rules";
             return f;
         }(),
         "Vostrel’s udev rule",
         {"sudo install -m 644 '/usr/local/lib/udev/rules.d/70-vostrel.rules' /etc/udev/rules.d/",
          applyRule[0], applyRule[1]}},
        {"no seat session", [] { auto f = installed(); f.seatSession = false; return f; }(),
         "Vostrel Mouse works only in a session on the computer’s own screen and keyboard", {}},
        {"everything in place", installed(), "Vostrel Mouse could not take the mice.", {}},
        {"the broker without its group and mode",
         [] { auto f = installed(); f.broker = Broker::plain; return f; }(),
         "Vostrel Mouse may open the mice and the uinput device only through its input broker",
         {"sudo chown root:input '" + broker + "'", "sudo chmod 2755 '" + broker + "'"}},
        {"a build tree",
         [&] {
             auto f = installed();
             // With the broker in the user's own folders, the advice depends on whether a build
             // tree is known: if so, it installs from there.
             f.broker = Broker::ownFolders;
             f.brokerPath = build + "/Vostrel.app/Contents/Helpers/vostrel-input";
             f.buildTree = build;
             // No rule is installed yet. The expected copy still names one under /usr/local,
             // because the install command before it uses that prefix.
             f.rulesPath.clear();
             return f;
         }(),
         "Vostrel Mouse may open the mice",
         {"sudo cmake --install '" + build + "' --prefix /usr/local",
          "sudo install -m 644 '/usr/local/lib/udev/rules.d/70-vostrel.rules' /etc/udev/rules.d/",
          applyRule[0], applyRule[1]}},
        {"an install in the home",
         [&] {
             auto f = installed();
             // The same broker state as the build tree but with no tree to install from, so the
             // package is offered instead.
             f.broker = Broker::ownFolders;
             f.brokerPath = home;
             return f;
         }(),
         "Vostrel Mouse may open the mice", {"sudo apt-get install ./vostrel_*.deb"}},
        {"a user in input needs no broker",
         [] {
             auto f = installed();
             f.broker = Broker::missing;
             // Direct access outweighs the missing broker: the text and the empty list are those
             // of the case with everything in place.
             f.direct = true;
             return f;
         }(),
         "Vostrel Mouse could not take the mice.", {}},
    };
    for (const auto& c : cases) {
        const auto advice = setupAdvice(c.facts);
        EXPECT_TRUE(advice.text.starts_with(c.starts)) << c.what << ": " << advice.text;
        EXPECT_EQ(advice.commands, c.commands) << c.what;
    }
}

// Uses the case of the broker without its group and mode, whose text has to name the broker.
TEST(SetupAdvice, NoNameIsBrokenAcrossLinesAndTheSessionIsNamed) {
    auto facts = installed();
    facts.broker = Broker::plain;
    const auto advice = setupAdvice(facts);
    // The broker's name in the prose keeps its hyphen unbreakable; its path stays in the
    // commands, plain.
    EXPECT_NE(advice.text.find("vostrel\u2011input"), std::string::npos) << advice.text;
    // With the plain hyphen the name could be split at a line end. The rule's file name has one
    // too, so it must not appear in the text either.
    EXPECT_EQ(advice.text.find("vostrel-input"), std::string::npos) << advice.text;
    EXPECT_EQ(advice.text.find("70-vostrel"), std::string::npos) << advice.text;
    // The group input in the user's own hands is offered for what it is.
    EXPECT_NE(advice.text.find("read what you type"), std::string::npos);

    // The facts still have their default here, which is a Wayland session; the switch below shows
    // the other opening.
    EXPECT_TRUE(setupAbout(facts).starts_with("On Wayland Vostrel Mouse"));
    EXPECT_EQ(setupAbout(facts).find("X11"), std::string::npos);
    facts.wayland = false;
    EXPECT_TRUE(setupAbout(facts).starts_with("With the evdev back end"));
}

}  // namespace
}  // namespace vostrel::evdev
