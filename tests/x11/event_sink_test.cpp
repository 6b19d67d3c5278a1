/*
 * Checks what the sink sends to a real X server by reading it back from a test window that logs
 * its events, and from the server's own properties. The sink, the injector that plays the user,
 * the window and the display used for checks are opened on the same server, so a test syncs the
 * injector or waits for an event before it relies on a result. A key test sends a chord, waits for
 * its last release and compares the presses and releases, clearing the log between rounds.
 * HeldModifierTest puts the engine's executor before the sink, for chords sent while the user
 * holds modifiers.
 */
#include "platform/x11/x11_event_sink.hpp"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>

#include "engine/executor.hpp"
#include "fakes/fake_accessibility.hpp"
#include "fakes/fake_workspace.hpp"
#include "key_codes.hpp"
#include "manual_scheduler.hpp"
#include "model/keycodes.hpp"
#include "model/presets.hpp"
#include "platform/x11/ewmh.hpp"
#include "platform/x11/preset_equivalents.hpp"
#include "test_window.hpp"
#include "x11_session_test.hpp"

namespace vostrel::x11 {
namespace {

using namespace std::chrono_literals;
using testing::Injector;
using testing::TestWindow;
using testing::xKeyCode;
using Kind = TestWindow::Event::Kind;

constexpr auto wait = 5000ms;
constexpr std::uint32_t controlL = 0xffe3, shiftL = 0xffe1, shiftR = 0xffe2, superL = 0xffeb;
// The state of an X key event holds the modifiers in its low eight bits and the pointer buttons
// above them, so xModifierMask leaves just the modifiers.
constexpr std::uint16_t xShiftMask = 0x1, xControlMask = 0x4, xModifierMask = 0xff;

class EventSinkTest : public testing::X11SessionTest {
protected:
    void SetUp() override {
        ASSERT_NE(session_, nullptr);
        std::string error;
        // An ASSERT that fails in SetUp() keeps the test body from running, which is why the tests
        // use the pointers below without a check.
        ASSERT_TRUE(window_.open(session_->display(), error)) << error;
        ASSERT_TRUE(injector_.open(session_->display(), error)) << error;
        sink_ = X11EventSink::open(session_->display(), error);
        ASSERT_TRUE(sink_) << error;
        // The checks read the server over this connection, apart from the sink's, so they see what
        // reached the server and not what the sink believes.
        display_ = Display::open(session_->display(), error);
        ASSERT_TRUE(display_) << error;
        ewmh_ = std::make_unique<Ewmh>(*display_);
    }

    // The key events the window received up to and including the release of `last`.
    std::vector<std::pair<bool, std::uint32_t>> keysUntilRelease(std::uint32_t last) {
        // The key given has to be the one the chord releases last, else the list is cut short: for
        // Control+C that is Control. After a timeout the test is marked failed and the events that
        // did come are returned.
        EXPECT_TRUE(window_.waitFor(
            [&](const TestWindow::Event& e) {
                return e.kind == Kind::keyRelease && e.detail == last;
            },
            wait));
        std::vector<std::pair<bool, std::uint32_t>> keys;
        for (const auto& e : window_.events()) {
            if (e.kind == Kind::keyPress) keys.emplace_back(true, e.detail);
            if (e.kind == Kind::keyRelease) keys.emplace_back(false, e.detail);
        }
        return keys;
    }

    // Waits until a root property reads the expected value.
    template <typename Read>
    bool waitUntil(Read read, std::chrono::milliseconds timeout = wait) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!read()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            injector_.sync();
        }
        return true;
    }

    TestWindow window_;
    Injector injector_;
    std::unique_ptr<X11EventSink> sink_;
    std::unique_ptr<Display> display_;
    std::unique_ptr<Ewmh> ewmh_;
};

// Key codes by position: the X key code of a macOS key code carries the key's US symbol.
struct SymbolCase {
    std::uint16_t mac;
    // Keysyms of plain ASCII characters equal their character codes, so the table can write 'a';
    // keys such as Return (0xff0d) have values of their own.
    std::uint32_t keysym;
};

TEST_F(EventSinkTest, KeyPositionsCarryTheirUsSymbols) {
    const SymbolCase cases[] = {
        {0x00, 'a'},    {0x0B, 'b'},    {0x08, 'c'},    {0x0D, 'w'},    {0x11, 't'},
        {0x0F, 'r'},    {0x2E, 'm'},    {0x2D, 'n'},    {0x09, 'v'},    {0x07, 'x'},
        {0x06, 'z'},    {0x01, 's'},    {0x03, 'f'},    {0x04, 'h'},    {0x15, '4'},
        {0x21, '['},    {0x1E, ']'},    {0x31, ' '},    {0x30, 0xff09}, {0x24, 0xff0d},
        {0x35, 0xff1b}, {0x33, 0xff08}, {0x7B, 0xff51}, {0x7C, 0xff53}, {0x7D, 0xff54},
        {0x7E, 0xff52}, {0x7A, 0xffbe}, {0x67, 0xffc8}, {0x38, 0xffe1}, {0x3B, 0xffe3},
        {0x3A, 0xffe9}, {0x37, 0xffeb},
    };
    for (const auto& c : cases) {
        // Two ways to the same key must meet: from the macOS code over evdev, and from the symbol
        // over the server's layout. macOS 0x00 is KEY_A, 30, which is X key code 38, and 'a' has
        // to be found on 38.
        auto evdev = evdevFromMac(c.mac);
        ASSERT_TRUE(evdev) << c.mac;
        EXPECT_TRUE(sink_->makes(c.mac)) << c.mac;
        auto code = sink_->keycode(c.keysym);
        ASSERT_TRUE(code) << std::hex << c.keysym;
        EXPECT_EQ(*code, xKeyCode(*evdev)) << "mac " << c.mac;
    }
}

TEST_F(EventSinkTest, EveryKeyPositionHasAKeyOnTheServer) {
    auto* c = display_->connection();
    const auto* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    // Key codes start at 8 or above and end at 255 at most, so the count is no more than 248 and
    // fits the byte.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> map(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    ASSERT_TRUE(map);
    const auto* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    // The symbols lie in one flat array, with this many for each key code. With first 8 and per 7,
    // key code 38 starts at (38 - 8) * 7 = 210; the entry there is the plain symbol, and 0 means
    // none.
    const int per = map->keysyms_per_keycode;
    // F19 and the JIS keys (Yen, Ro, keypad comma) exist as key codes but carry no symbol
    // in the server's US layout; their events still reach applications.
    const std::set<std::uint16_t> unlabelled = {80, 93, 94, 95};
    for (const auto& position : keyPositions()) {
        EXPECT_TRUE(sink_->makes(position.mac)) << position.mac;
        const int code = static_cast<int>(xKeyCode(position.evdev));
        ASSERT_GE(code, first);
        ASSERT_LE(code, setup->max_keycode);
        // These keys skip just the symbol check; they have already passed the checks that the sink
        // makes them and that their code is in range.
        if (unlabelled.count(position.mac)) continue;
        EXPECT_NE(syms[(code - first) * per], 0u)
            << "mac " << position.mac << " evdev " << position.evdev;
    }
}

TEST_F(EventSinkTest, EveryCatalogueChordCanBeTyped) {
    for (const auto& [name, entry] : presets()) {
        if (entry.media) continue;
        EXPECT_TRUE(sink_->makes(entry.code)) << name;
    }
    // A code that is no key must be refused, or the checks above would prove nothing.
    EXPECT_FALSE(sink_->makes(0xFFFF));
}

// Each event carries the modifiers in force after it: 0x100000 once command is down, 0x120000 with
// shift as well, and 0 when command is up again.
TEST_F(EventSinkTest, RecordedChordIsSentExactlyAsGiven) {
    // command+shift+T as the executor builds it: modifiers down, key, modifiers up.
    sink_->postChord({{55, true, 0x100000},
                      {56, true, 0x120000},
                      {17, true, 0x120000},
                      {17, false, 0x120000},
                      {56, false, 0x100000},
                      {55, false, 0}});
    auto keys = keysUntilRelease(xKeyCode(KEY_LEFTMETA));
    EXPECT_EQ(keys, (std::vector<std::pair<bool, std::uint32_t>>{{true, xKeyCode(KEY_LEFTMETA)},
                                                                 {true, xKeyCode(KEY_LEFTSHIFT)},
                                                                 {true, xKeyCode(KEY_T)},
                                                                 {false, xKeyCode(KEY_T)},
                                                                 {false, xKeyCode(KEY_LEFTSHIFT)},
                                                                 {false, xKeyCode(KEY_LEFTMETA)}}));
}

struct EquivalentCase {
    const char* preset;
    std::vector<int> modifiers;
    int key;
};

TEST_F(EventSinkTest, PresetsTypeTheDesktopsOwnChords) {
    const EquivalentCase cases[] = {
        {"Forward", {KEY_LEFTALT}, KEY_RIGHT},
        {"Back", {KEY_LEFTALT}, KEY_LEFT},
        {"Forward", {KEY_LEFTALT}, KEY_RIGHT},
        {"Copy", {KEY_LEFTCTRL}, KEY_C},
        {"Redo", {KEY_LEFTCTRL, KEY_LEFTSHIFT}, KEY_Z},
        {"Previous application", {KEY_LEFTALT}, KEY_TAB},
        {"Screenshot", {KEY_LEFTSHIFT}, KEY_SYSRQ},
    };
    for (const auto& c : cases) {
        window_.clear();
        sink_->postPreset(c.preset, *presetEquivalent(c.preset));
        // The modifier pressed first is released last and so marks the end of the chord; without
        // modifiers the key itself does. Redo goes Control, Shift, Z down, then Z, Shift, Control
        // up.
        const int last = c.modifiers.empty() ? c.key : c.modifiers.front();
        auto keys = keysUntilRelease(xKeyCode(last));
        std::vector<std::pair<bool, std::uint32_t>> expected;
        for (int m : c.modifiers) expected.emplace_back(true, xKeyCode(m));
        expected.emplace_back(true, xKeyCode(c.key));
        expected.emplace_back(false, xKeyCode(c.key));
        for (auto it = c.modifiers.rbegin(); it != c.modifiers.rend(); ++it)
            expected.emplace_back(false, xKeyCode(*it));
        EXPECT_EQ(keys, expected) << c.preset;
    }
}

TEST_F(EventSinkTest, ChordIsSentAsGiven) {
    sink_->postChord({{0x2D, true, 0}, {0x2D, false, 0}});
    auto keys = keysUntilRelease(xKeyCode(KEY_N));
    EXPECT_EQ(keys, (std::vector<std::pair<bool, std::uint32_t>>{{true, xKeyCode(KEY_N)},
                                                                 {false, xKeyCode(KEY_N)}}));
}

TEST_F(EventSinkTest, ModifierTheUserHoldsIsNeitherPressedNorReleased) {
    const auto control = injector_.keycode(controlL);
    injector_.key(control, true);
    injector_.sync();
    // The answer is in macOS modifier flags: 0x40000 is control, 0x20000 shift, 0x100000 command.
    EXPECT_EQ(sink_->held(), 0x40000u);
    sink_->postPreset("Copy", *presetEquivalent("Copy"));
    // Waits for C, because the sink must not release the Control that the user holds. The user's
    // own press opens the expected list: the log was not cleared after it.
    auto keys = keysUntilRelease(xKeyCode(KEY_C));
    injector_.key(control, false);
    injector_.sync();
    EXPECT_EQ(keys, (std::vector<std::pair<bool, std::uint32_t>>{
                        {true, control}, {true, xKeyCode(KEY_C)}, {false, xKeyCode(KEY_C)}}));
    EXPECT_EQ(sink_->held(), 0u);
}

// The state asked for with a chord's keys is read when the next chord needs it: what the user
// pressed after the chord counts then, and the chord's own Control does not.
TEST_F(EventSinkTest, WhatTheUserHoldsAfterAChordCountsAtTheNext) {
    const auto shift = injector_.keycode(shiftL);
    sink_->postPreset("Copy", *presetEquivalent("Copy"));
    (void)keysUntilRelease(xKeyCode(KEY_LEFTCTRL));
    injector_.key(shift, true);
    injector_.sync();
    // Shift alone: 0x60000 here would mean that the chord's Control was taken for the user's.
    EXPECT_EQ(sink_->held(), 0x20000u);
    injector_.key(shift, false);
    injector_.sync();
    sink_->postPreset("Copy", *presetEquivalent("Copy"));
    EXPECT_EQ(sink_->held(), 0u);
}

// Sending a chord never waits for the server: a lone click's chord goes out from the tap's
// thread, which answers the server's grabs.
TEST_F(EventSinkTest, AChordIsSentWithoutWaitingForTheServer) {
    ASSERT_EQ(sink_->held(), 0u);
    auto* other = display_->connection();
    // While one client grabs the server, requests of the others are left waiting, so a reply the
    // sink asked for would not come until the grab ends.
    xcb_grab_server(other);
    // The round trip sends the grab and returns only after the server has handled it; without it
    // the request could still sit in xcb's buffer when the sink sends.
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    // Lets the server go once the chord is sent, or after a bound should the sink wait.
    std::mutex lock;
    std::condition_variable changed;
    bool sent = false, released = false;
    std::thread releaser([&] {
        std::unique_lock guard(lock);
        // The predicate lets the thread go on at once if sent was set before it began to wait.
        // After 5 seconds it frees the server anyway, so a sink that waits fails the test and does
        // not hang it.
        changed.wait_for(guard, 5s, [&] { return sent; });
        released = true;
        xcb_ungrab_server(other);
        xcb_flush(other);
    });
    window_.clear();
    sink_->postPreset("Copy", *presetEquivalent("Copy"));
    bool waited = false;
    {
        // Sets sent and reads released under one lock. The releaser sets released under the same
        // lock, so finding it true here means that the 5 seconds ran out before postPreset()
        // returned.
        std::lock_guard guard(lock);
        sent = true;
        waited = released;
    }
    changed.notify_one();
    // Joined before the checks: the events come only once the server is free, and a thread still
    // joinable at its destruction would end the program.
    releaser.join();
    EXPECT_FALSE(waited) << "the sink waited for the grabbed server";
    // Control is released last.
    EXPECT_EQ(keysUntilRelease(xKeyCode(KEY_LEFTCTRL)),
              (std::vector<std::pair<bool, std::uint32_t>>{{true, xKeyCode(KEY_LEFTCTRL)},
                                                           {true, xKeyCode(KEY_C)},
                                                           {false, xKeyCode(KEY_C)},
                                                           {false, xKeyCode(KEY_LEFTCTRL)}}));
    EXPECT_EQ(sink_->held(), 0u);
}

// The user holds modifier keys, on the keyboard or through another XTest client, while the
// engine's executor sends a chord through the sink.
class HeldModifierTest : public EventSinkTest {
protected:
    void SetUp() override {
        EventSinkTest::SetUp();
        executor_ = Executor::create(scheduler_, *sink_, workspace_, accessibility_);
    }
    void TearDown() override {
        // Nothing stays held into the next test.
        for (auto keysym : {shiftL, shiftR, superL, controlL}) {
            // Each key is released on the keyboard and through XTest, since a test may have held
            // it either way.
            const auto code = injector_.keycode(keysym);
            (void)injector_.keyboardKey(code, false);
            injector_.key(code, false);
        }
        injector_.sync();
    }

    // Presses or releases a key as the user would, on the keyboard or through XTest. The sync puts
    // the change on the server before the sink next asks what is held.
    void hold(std::uint8_t code, bool keyboard, bool down) {
        if (keyboard)
            ASSERT_TRUE(injector_.keyboardKey(code, down));
        else
            injector_.key(code, down);
        injector_.sync();
    }

    bool serverHolds(std::uint8_t code) const {
        auto* c = display_->connection();
        Reply<xcb_query_keymap_reply_t> keymap(
            xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        // The keymap has one bit for each key code, eight to a byte: code 50 is bit 2 of byte 6. A
        // failed query counts as not held.
        return keymap && (keymap->keys[code / 8] >> (code % 8) & 1) != 0;
    }

    // The modifier state the window saw with the press of `code`.
    std::optional<std::uint16_t> stateAtPress(std::uint32_t code) {
        if (!window_.waitFor(
                [&](const TestWindow::Event& e) {
                    return e.kind == Kind::keyRelease && e.detail == code;
                },
                wait))
            return std::nullopt;
        // An X key event carries the state from just before it, so a key pressed with Control down
        // shows the Control bit. The first press since the last clear() is the one taken, hence
        // the clear() calls between chords.
        for (const auto& e : window_.events())
            if (e.kind == Kind::keyPress && e.detail == code) return e.state & xModifierMask;
        return std::nullopt;
    }

    testing::ManualScheduler scheduler_;
    testing::FakeWorkspace workspace_;
    testing::FakeAccessibility accessibility_;
    std::shared_ptr<Executor> executor_;
};

TEST_F(HeldModifierTest, HeldShiftStaysOutOfTheChordAndIsDownAgainAfterIt) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> keys;
        bool keyboard;
    };
    // Held through XTest first: a key pressed back for a keyboard stays down on XTest's own
    // keyboard until the next chord (see below), where another client's press would repeat it.
    const Case cases[] = {
        {"left Shift through XTest", {shiftL}, false},
        {"left Shift on the keyboard", {shiftL}, true},
        {"right Shift on the keyboard", {shiftR}, true},
        {"both Shift keys on the keyboard", {shiftL, shiftR}, true},
    };
    for (const auto& c : cases) {
        window_.clear();
        for (auto keysym : c.keys) hold(injector_.keycode(keysym), c.keyboard, true);
        ASSERT_EQ(sink_->held(), 0x20000u) << c.name;
        window_.clear();

        executor_->send(0x00, 0x40000);  // control + A
        // The state has to be 0x4 exactly. Were Shift still down, the window would see 0x5.
        EXPECT_EQ(stateAtPress(xKeyCode(KEY_A)), xControlMask) << c.name;

        EXPECT_EQ(sink_->held(), 0x20000u) << c.name;
        // The flag from held() is one for both Shift keys, so the server is asked about each key:
        // in the last case both must be down again.
        for (auto keysym : c.keys) EXPECT_TRUE(serverHolds(injector_.keycode(keysym))) << c.name;
        // Let go: nothing stays down that the user does not hold.
        for (auto keysym : c.keys) hold(injector_.keycode(keysym), c.keyboard, false);
        EXPECT_EQ(sink_->held(), 0u) << c.name;
        for (auto keysym : c.keys) EXPECT_FALSE(serverHolds(injector_.keycode(keysym))) << c.name;
    }
}

TEST_F(HeldModifierTest, ChordAfterARestoredKeyWasLetGoOfGetsItsOwnShift) {
    const auto shift = injector_.keycode(shiftL);
    hold(shift, true, true);
    executor_->send(0x00, 0x40000);  // control + A: shift lifted and pressed back
    EXPECT_EQ(stateAtPress(xKeyCode(KEY_A)), xControlMask);
    ASSERT_EQ(sink_->held(), 0x20000u);
    hold(shift, true, false);
    // The key pressed back may still be down on XTest's keyboard, but the user holds nothing, and
    // held() must tell the two apart.
    ASSERT_EQ(sink_->held(), 0u);
    window_.clear();
    executor_->send(0x11, 0x60000);  // control + shift + T
    // 0x60000 is control and shift, so the window must see 0x4 | 0x1 = 0x5. The chord has to bring
    // this Shift itself, as the user let go of theirs.
    EXPECT_EQ(stateAtPress(xKeyCode(KEY_T)), xControlMask | xShiftMask);
    EXPECT_EQ(sink_->held(), 0u);
}

TEST(LiftedKeys, PressedBackUnlessDownAlreadyOrLetGoOf) {
    struct Case {
        // In order: the key was held on a keyboard, not through XTest; it is down now; the
        // keyboard still holds it; and the answer expected.
        bool keyboard, down, keyboardHolds, pressed;
    };
    const Case cases[] = {
        {true, false, true, true},    // the user still holds it
        {true, false, false, false},  // the user let go during the chord
        {true, true, true, false},    // down again already
        {false, false, false, true},  // held through XTest: cannot be watched
        {false, true, false, false},
    };
    // Key code 50 and the shift flag are the same for each row. A key already down is not pressed
    // again; otherwise one from a keyboard comes back only if the keyboard still holds it, and one
    // from XTest comes back though nothing tells whether it is still held.
    for (const auto& c : cases)
        EXPECT_EQ(pressesBack({50, 0x20000, c.keyboard}, c.down, c.keyboardHolds), c.pressed)
            << c.keyboard << c.down << c.keyboardHolds;
}

TEST_F(HeldModifierTest, PresetEquivalentArrivesWithoutTheHeldShift) {
    hold(injector_.keycode(shiftL), true, true);
    // Takes the preset path instead of send(): Copy is Control+C on this desktop, and Shift has to
    // be lifted for it and put back in the same way.
    executor_->run(Action::preset("Copy"));
    EXPECT_EQ(stateAtPress(xKeyCode(KEY_C)), xControlMask);
    EXPECT_EQ(sink_->held(), 0x20000u);
}

TEST_F(HeldModifierTest, SpotlightTapsSuperAndLeavesTheUsersSuperDown) {
    const auto super = injector_.keycode(superL);
    hold(super, true, true);
    window_.clear();
    executor_->run(Action::preset("Spotlight"));
    // The tap: Super goes down alone and up again.
    ASSERT_TRUE(window_.waitFor(
        [&](const TestWindow::Event& e) { return e.kind == Kind::keyRelease && e.detail == super; },
        wait));
    EXPECT_TRUE(window_.waitFor(
        [&](const TestWindow::Event& e) { return e.kind == Kind::keyRelease && e.detail == super; },
        wait));
    injector_.sync();
    EXPECT_EQ(sink_->held(), 0x100000u);
    EXPECT_TRUE(serverHolds(super));
    // After the user lets go, a Super that was pressed back for them must not count as held.
    hold(super, true, false);
    EXPECT_EQ(sink_->held(), 0u);
}

TEST_F(EventSinkTest, HeldReadsTheModifiersDown) {
    EXPECT_EQ(sink_->held(), 0u);
    const auto shift = injector_.keycode(shiftL);
    injector_.key(shift, true);
    injector_.sync();
    EXPECT_EQ(sink_->held(), 0x20000u);
    injector_.key(shift, false);
    injector_.sync();
    EXPECT_EQ(sink_->held(), 0u);
}

TEST_F(EventSinkTest, MediaKeysAreTheXf86AudioKeys) {
    const std::pair<std::uint16_t, std::uint32_t> cases[] = {
        {0, 0x1008FF13},  {1, 0x1008FF11},  {7, 0x1008FF12},
        {16, 0x1008FF14}, {17, 0x1008FF17}, {18, 0x1008FF16},
    };
    for (const auto& [type, keysym] : cases) {
        window_.clear();
        const auto code = sink_->keycode(keysym);
        ASSERT_TRUE(code) << type;
        const auto media = mediaKey(type);
        ASSERT_TRUE(media) << type;
        EXPECT_TRUE(sink_->postMedia(*media, true));
        EXPECT_TRUE(sink_->postMedia(*media, false));
        auto keys = keysUntilRelease(*code);
        EXPECT_EQ(keys,
                  (std::vector<std::pair<bool, std::uint32_t>>{{true, *code}, {false, *code}}))
            << type;
    }
    // A type without a media key gives no value, and not some other key.
    EXPECT_FALSE(mediaKey(3));
}

// The button events the window received until `count` releases had come.
std::vector<std::pair<bool, std::uint32_t>> buttonsUntil(TestWindow& window, std::size_t count) {
    // The count runs on across the predicate's calls, and the wait ends at the release that
    // reaches the number asked for. That must be at least 1: with 0 no release would match and the
    // wait would run out.
    std::size_t releases = 0;
    EXPECT_TRUE(window.waitFor(
        [&](const TestWindow::Event& e) {
            return e.kind == Kind::buttonRelease && ++releases == count;
        },
        wait));
    std::vector<std::pair<bool, std::uint32_t>> buttons;
    for (const auto& e : window.events()) {
        if (e.kind == Kind::buttonPress) buttons.emplace_back(true, e.detail);
        if (e.kind == Kind::buttonRelease) buttons.emplace_back(false, e.detail);
    }
    return buttons;
}

TEST_F(EventSinkTest, AClickReachesTheWindowAsTheRealButton) {
    // Button events go to the window under the pointer, so the pointer is moved there, and synced,
    // before the sink clicks.
    const auto [x, y] = window_.centre();
    injector_.move(x, y);
    injector_.sync();
    // System numbers: middle, secondary, the side buttons (X buttons 8 and 9), the next one
    // (X button 10, the last of the XTest pointer of Xvfb).
    const std::pair<std::int64_t, std::uint32_t> cases[] = {
        {2, 2}, {1, 3}, {3, 8}, {4, 9}, {5, 10}};
    for (const auto& [system, x11] : cases) {
        window_.clear();
        EXPECT_TRUE(sink_->postClick(system)) << system;
        EXPECT_EQ(buttonsUntil(window_, 1),
                  (std::vector<std::pair<bool, std::uint32_t>>{{true, x11}, {false, x11}}))
            << system;
    }
    // The side buttons are five up from their system numbers, 3 to 8 and 5 to 10. By that step 251
    // would be 256, past what a one-byte X button holds, so the click has to be refused.
    EXPECT_FALSE(sink_->postClick(251));
}

TEST_F(EventSinkTest, ScrollNotchesAreTheWheelButtons) {
    const auto [x, y] = window_.centre();
    injector_.move(x, y);
    injector_.sync();
    const std::pair<ScrollDirection, std::uint32_t> cases[] = {{ScrollDirection::up, 4},
                                                               {ScrollDirection::down, 5},
                                                               {ScrollDirection::left, 6},
                                                               {ScrollDirection::right, 7}};
    for (const auto& [direction, wheel] : cases) {
        window_.clear();
        EXPECT_TRUE(sink_->postScroll(direction, 3));
        std::vector<std::pair<bool, std::uint32_t>> expected;
        // A notch is a press and a release of the wheel button, so 3 notches give six events and
        // the third release ends the wait.
        for (int notch = 0; notch < 3; ++notch) {
            expected.emplace_back(true, wheel);
            expected.emplace_back(false, wheel);
        }
        EXPECT_EQ(buttonsUntil(window_, 3), expected) << wheel;
    }
}

TEST_F(EventSinkTest, SpaceEventsStepThroughTheDesktopsWithoutWrapping) {
    ASSERT_TRUE(sink_->switchesSpaces());
    ASSERT_EQ(ewmh_->numberOfDesktops(), 4u);
    ASSERT_TRUE(waitUntil([&] { return ewmh_->currentDesktop() == 0u; }));
    sink_->switchDesktop(SpaceDirection::right);
    EXPECT_TRUE(waitUntil([&] { return ewmh_->currentDesktop() == 1u; }));
    sink_->switchDesktop(SpaceDirection::left);
    EXPECT_TRUE(waitUntil([&] { return ewmh_->currentDesktop() == 0u; }));
    // At the first desktop "previous" asks for nothing; a later "next" shows the order held.
    sink_->switchDesktop(SpaceDirection::left);
    // From desktop 0 a wrapping "previous" would go to 3 and this "next" back to 0. Reaching 1
    // shows that the request before it changed nothing.
    sink_->switchDesktop(SpaceDirection::right);
    EXPECT_TRUE(waitUntil([&] { return ewmh_->currentDesktop() == 1u; }));
    sink_->switchDesktop(SpaceDirection::left);
    EXPECT_TRUE(waitUntil([&] { return ewmh_->currentDesktop() == 0u; }));
    // No keys reach the application.
    EXPECT_TRUE(window_.events().empty());
}

TEST_F(EventSinkTest, ShowDesktopToggles) {
    ASSERT_FALSE(ewmh_->showingDesktop());
    sink_->postPreset("Show desktop", WindowCommand::showDesktop);
    EXPECT_TRUE(waitUntil([&] { return ewmh_->showingDesktop(); }));
    sink_->postPreset("Show desktop", WindowCommand::showDesktop);
    EXPECT_TRUE(waitUntil([&] { return !ewmh_->showingDesktop(); }));
}

TEST_F(EventSinkTest, MinimizeIconifiesTheActiveWindow) {
    const xcb_atom_t wmState = display_->atom("WM_STATE");
    auto state = [&]() -> std::uint32_t {
        auto* c = display_->connection();
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, 0, window_.id(), wmState, wmState, 0, 2), nullptr));
        // The length is in bytes, so less than 4 means that no state is set; 0 then simply keeps
        // the wait going.
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) return 0;
        return *static_cast<std::uint32_t*>(xcb_get_property_value(reply.get()));
    };
    // Minimize acts on the active window, so that has to be the test's own.
    ASSERT_EQ(ewmh_->activeWindow(), window_.id());
    sink_->postPreset("Minimize", WindowCommand::minimize);
    EXPECT_TRUE(waitUntil([&] { return state() == 3; }));  // IconicState
}

// "Add System Shortcut to Sequence" stores the window shortcuts' chords: in a sequence they
// do what the presets do, not the macOS keys (Super+Tab, a bare F11).
TEST_F(HeldModifierTest, WindowShortcutsInASequenceDoWhatTheirPresetsDo) {
    auto chordOf = [](std::string_view id) {
        for (const auto& shortcut : WindowShortcut::all())
            if (shortcut.id == id) return shortcut.chord();
        return Chord{};
    };
    const std::vector<std::pair<bool, std::uint32_t>> altTab = {{true, xKeyCode(KEY_LEFTALT)},
                                                                {true, xKeyCode(KEY_TAB)},
                                                                {false, xKeyCode(KEY_TAB)},
                                                                {false, xKeyCode(KEY_LEFTALT)}};
    executor_->run(Action::keys({chordOf("Previous application")}));
    // The sequence works through the manual scheduler, so its keys are sure to be sent only after
    // this.
    scheduler_.drain();
    EXPECT_EQ(keysUntilRelease(xKeyCode(KEY_LEFTALT)), altTab);
    window_.clear();
    executor_->run(Action::preset("Previous application"));
    EXPECT_EQ(keysUntilRelease(xKeyCode(KEY_LEFTALT)), altTab);

    window_.clear();
    ASSERT_FALSE(ewmh_->showingDesktop());
    executor_->run(Action::keys({chordOf("Show desktop")}));
    scheduler_.advance(100ms);  // after the pause that follows the first sequence
    EXPECT_TRUE(waitUntil([&] { return ewmh_->showingDesktop(); }));
    executor_->run(Action::preset("Show desktop"));
    EXPECT_TRUE(waitUntil([&] { return !ewmh_->showingDesktop(); }));
    // No key reached the window: no F11, which would make it full screen.
    EXPECT_TRUE(window_.events().empty());
}

TEST(PresetEquivalents, CoverTheCatalogueWhereMacChordsMeanOtherThings) {
    for (const char* name : {"Back",
                             "Forward",
                             "Copy",
                             "Paste",
                             "Cut",
                             "Undo",
                             "Redo",
                             "Select all",
                             "Save",
                             "New tab",
                             "Close tab",
                             "Reopen closed tab",
                             "Refresh",
                             "New window",
                             "Previous application",
                             "Show desktop",
                             "Minimize",
                             "Toggle full screen",
                             "Hide application",
                             "Spotlight",
                             "Screenshot",
                             "Emoji picker",
                             "Next tab",
                             "Previous tab"}) {
        EXPECT_TRUE(isPreset(name)) << name;
        EXPECT_TRUE(presetEquivalent(name)) << name;
    }
    // The executor's own paths and the media keys have none.
    for (const char* name : {"Close window", "Mission Control", "Application windows",
                             "Previous desktop", "Next desktop", "Volume up", "Play or pause"})
        EXPECT_FALSE(presetEquivalent(name)) << name;
    // An equivalent is either a key combination, here option (0x80000) with the Left key, or a
    // window command, which is carried out without keys.
    EXPECT_EQ(presetEquivalent("Back"), Equivalent(KeyCombo{0x80000, KEY_LEFT}));
    EXPECT_EQ(presetEquivalent("Show desktop"), Equivalent(WindowCommand::showDesktop));
}

}  // namespace
}  // namespace vostrel::x11
