// The real engine on the evdev back end under sway (engine_on_evdev.hpp): what a Wayland window
// receives. Run by scripts/vm-test.sh in a virtual machine (ctest label vm-wayland).

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_under_sway.hpp"

namespace vostrel::testing {
namespace {

class EngineUnderSwayTest : public EngineOnEvdevTest {
protected:
    void SetUp() override {
        if (!swayRunning())
            GTEST_SKIP() << "needs sway: scripts/vm-test.sh runs this test in a virtual machine";
        // The window first: wev started with a pointer already plugged is gone from sway's
        // tree at once.
        ASSERT_TRUE(window.start()) << window.error();
        EngineOnEvdevTest::SetUp();
    }

    // Onto the window through the clone, once sway has taken it.
    void pointAtWindow() {
        for (int i = 0; i < 100 && window.output().find("wl_pointer] enter") == std::string::npos;
             ++i) {
            ASSERT_TRUE(mouse.write({{EV_REL, REL_X, 4}, {EV_REL, REL_Y, 3}}));
            window.printed("wl_pointer] enter", 100ms);
        }
        ASSERT_TRUE(window.printed("wl_pointer] enter", 0ms)) << window.output();
    }

    SwayWindow window;
};

TEST_F(EngineUnderSwayTest, AMappedClickReachesTheWindowAsItsChordAnUnmappedOneAsTheClick) {
    // 0x0B is B's key code in stored chords.
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));
    ASSERT_NO_FATAL_FAILURE(pointAtWindow());

    click(BTN_SIDE);
    // xkb key codes are evdev's plus 8: B is 56, with Ctrl held.
    EXPECT_TRUE(window.printed("key: 56; state: 0", 5s)) << window.output();
    EXPECT_NE(window.output().find("depressed: 00000004"), std::string::npos) << window.output();
    click(BTN_EXTRA);
    EXPECT_TRUE(window.printed("button: 276 (extra), state: 0", 5s)) << window.output();
    EXPECT_EQ(window.output().find("button: 275"), std::string::npos) << window.output();
}

// A modifier the user holds on their own keyboard: one the chord wants is not pressed again
// and the window still gets the chord with it; one the chord does not want joins it, since
// sway merges the keyboards' modifiers and a virtual keyboard cannot release another device's
// keys. This test shows both, the second as what remains.
TEST_F(EngineUnderSwayTest, AModifierTheUserHoldsIsInTheChordOnceAndAnotherJoinsIt) {
    VirtualDevice user;
    ASSERT_TRUE(user.create(VirtualDevice::keyboard("Vostrel Test User Keyboard"))) << user.error();
    ASSERT_TRUE(swayHasInput("Vostrel Test User Keyboard", "keyboard", 10s));
    ASSERT_NO_FATAL_FAILURE(start(sideClick(Action::keys({Chord{0x0B, Chord::control, "test"}}))));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));
    ASSERT_NO_FATAL_FAILURE(pointAtWindow());

    // Where `text` stands in the window's output after `from`, once it has come.
    auto after = [&](const std::string& text, std::size_t from) {
        for (int i = 0; i < 50; ++i) {
            if (const auto at = window.output().find(text, from); at != std::string::npos)
                return at;
            (void)window.printed(std::string(1, '\x01'), 100ms);
        }
        return std::string::npos;
    };
    struct Row {
        std::uint16_t key;
        const char* pressed;    // the user's key as the window gets it
        const char* depressed;  // the modifiers in force at B: Ctrl; Shift and Ctrl
    };
    for (const Row& row : {Row{KEY_LEFTCTRL, "key: 37; state: 1", "depressed: 00000004"},
                           Row{KEY_LEFTSHIFT, "key: 50; state: 1", "depressed: 00000005"}}) {
        SCOPED_TRACE(row.pressed);
        std::size_t from = window.output().size();
        ASSERT_TRUE(user.write({{EV_KEY, row.key, 1}}));
        ASSERT_NE(after(row.pressed, from), std::string::npos) << window.output();
        from = window.output().size();
        click(BTN_SIDE);
        const auto b = after("key: 56; state: 1", from);
        ASSERT_NE(b, std::string::npos) << window.output();
        // The last modifiers the window was told before B.
        const auto modifiers = window.output().rfind("depressed: ", b);
        ASSERT_NE(modifiers, std::string::npos) << window.output();
        EXPECT_EQ(window.output().substr(modifiers, 19), row.depressed)
            << window.output().substr(from);
        from = after("key: 56; state: 0", b);
        ASSERT_NE(from, std::string::npos) << window.output();
        ASSERT_TRUE(user.write({{EV_KEY, row.key, 0}}));
        ASSERT_NE(after("depressed: 00000000", from), std::string::npos) << window.output();
    }
}

TEST_F(EngineWithProfileUnderSwayTest, TheProfilesChordWhileItsClientIsInFrontTheGlobalOneElse) {
    // 0x0B is B's key code in stored chords, 0x2D N's.
    Config config = sideClick(Action::keys({Chord{0x0B, Chord::control, "global"}}));
    config.profiles[profiledId] =
        Profile{"Profiled",
                {{ruleKey(3, Trigger::click), Action::keys({Chord{0x2D, Chord::control, "app"}})}}};
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_TRUE(swayHasInput(keyboardName, "keyboard", 10s));

    const std::string app = "{KEY_LEFTCTRL=1 KEY_N=1 KEY_N=0 KEY_LEFTCTRL=0}";
    const std::string global = "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}";
    struct Round {
        bool profiledInFront;
        const std::string& typed;
    };
    for (const Round& round : {Round{true, app}, Round{false, global}, Round{true, app}}) {
        if (round.profiledInFront)
            ASSERT_TRUE(profiled.focus());
        else
            ASSERT_TRUE(swaymsg("'[pid=" + std::to_string(window.pid()) + "]' focus"));
        settle();
        keyboard.drain(0ms);
        click(BTN_SIDE);
        EXPECT_EQ(describe(keyboard.drain(500ms)), round.typed)
            << (round.profiledInFront ? "profiled client in front" : "wev in front");
    }
    // What wev in front received: the global chord, B (xkb 56) with Ctrl.
    EXPECT_TRUE(window.printed("key: 56; state: 0", 5s)) << window.output();
    EXPECT_EQ(window.output().find("key: 65;"), std::string::npos) << window.output();
}

// A SWAYSOCK that refuses: the engine starts, applies the global profile and keeps typing, and
// its desktop switch goes the keyboard's way, as without sway's socket.
TEST_F(EngineWithProfileUnderSwayTest, ASwaySocketThatRefusesBlocksNothing) {
    const std::string refusing = host.runtime().string() + "/sway-ipc.refusing.sock";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, refusing.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    host.extraEnvironment[1] = "SWAYSOCK=" + refusing;

    Config config = sideClick(Action::keys({Chord{0x0B, Chord::control, "global"}}));
    config.profiles[profiledId] =
        Profile{"Profiled",
                {{ruleKey(3, Trigger::click), Action::keys({Chord{0x2D, Chord::control, "app"}})}}};
    config.profiles.at("*").rules[ruleKey(4, Trigger::click)] = Action::preset("Next desktop");
    ASSERT_NO_FATAL_FAILURE(start(config));
    ASSERT_TRUE(profiled.focus());
    settle();
    keyboard.drain(0ms);
    click(BTN_SIDE);
    EXPECT_EQ(describe(keyboard.drain(500ms)), "{KEY_LEFTCTRL=1 KEY_B=1 KEY_B=0 KEY_LEFTCTRL=0}");
    click(BTN_EXTRA);
    EXPECT_TRUE(host.waitFor(EngineMessage::spaceRequested(124)));
    EXPECT_NE(describe(keyboard.drain(500ms)), "{}");
}

}  // namespace
}  // namespace vostrel::testing
