/*
 * Checks how one key press becomes a recorded chord. A table of presses goes through interpret,
 * which answers with an outcome and, for record alone, a chord holding a Mac key code, modifier
 * flags and a display name. The tests after it check the related conversions by themselves:
 * modifiers to flags, X key code to Mac key code, and the text a press gives without Control.
 */
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "app/ui/editors/key_chord.hpp"
#include "key_codes.hpp"

namespace vostrel {
namespace {

using testing::xKeyCode;

// Code, flags and name count only when the outcome is record, so the other cases keep the
// defaults. A press lists the X key code, modifiers, Qt key and text, then an optional repeat
// mark.
struct KeyCase {
    const char* what;
    KeyPress press;
    KeyOutcome outcome;
    std::uint16_t code = 0;
    std::uint64_t flags = 0;
    const char* name = "";
};

class KeyChordTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyChordTest, Interprets) {
    const KeyCase& c = GetParam();
    const KeyVerdict verdict = interpret(c.press);
    EXPECT_EQ(verdict.outcome, c.outcome);
    // A press that is refused, cancelled or ignored must carry no chord, so nothing is left to
    // compare.
    if (c.outcome != KeyOutcome::record) {
        EXPECT_FALSE(verdict.chord);
        return;
    }
    ASSERT_TRUE(verdict.chord);
    EXPECT_EQ(verdict.chord->code, c.code);
    EXPECT_EQ(verdict.chord->flags, c.flags);
    EXPECT_EQ(verdict.chord->name, c.name);
    EXPECT_TRUE(verdict.chord->valid());
}

const auto ctrl = Qt::ControlModifier;
const auto shift = Qt::ShiftModifier;
const auto alt = Qt::AltModifier;
const auto super = Qt::MetaModifier;

// A letter or digit needs a modifier, and Shift is enough, while F5 and the arrow are recorded
// bare. Flags add up: Shift 0x20000, Control 0x40000, Option 0x80000 and Command 0x100000 make
// 0x1E0000. Control+Shift+1 keeps code 18 of the 1 key but is named after the shifted "!".
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyChordTest,
    ::testing::Values(
        KeyCase{"bare letter", {xKeyCode(KEY_K), {}, Qt::Key_K, "k"}, KeyOutcome::refuse},
        KeyCase{"shifted letter",
                {xKeyCode(KEY_K), shift, Qt::Key_K, "K"},
                KeyOutcome::record,
                40,
                0x20000,
                "⇧K"},
        KeyCase{"control K",
                {xKeyCode(KEY_K), ctrl, Qt::Key_K, "\x0b"},
                KeyOutcome::record,
                40,
                0x40000,
                "⌃K"},
        KeyCase{"super K",
                {xKeyCode(KEY_K), super, Qt::Key_K, "k"},
                KeyOutcome::record,
                40,
                0x100000,
                "⌘K"},
        KeyCase{
            "alt K", {xKeyCode(KEY_K), alt, Qt::Key_K, "k"}, KeyOutcome::record, 40, 0x80000, "⌥K"},
        KeyCase{"every modifier",
                {xKeyCode(KEY_K), ctrl | alt | shift | super, Qt::Key_K, QString()},
                KeyOutcome::record,
                40,
                0x1E0000,
                "⌃⌥⇧⌘K"},
        KeyCase{"control shift 1 names the shifted text",
                {xKeyCode(KEY_1), ctrl | shift, Qt::Key_Exclam, QString()},
                KeyOutcome::record,
                18,
                0x60000,
                "⌃⇧!"},
        KeyCase{"control shift space",
                {xKeyCode(KEY_SPACE), ctrl | shift, Qt::Key_Space, " "},
                KeyOutcome::record,
                49,
                0x60000,
                "⌃⇧Space"},
        KeyCase{"F5 alone",
                {xKeyCode(KEY_F5), {}, Qt::Key_F5, QString()},
                KeyOutcome::record,
                96,
                0,
                "F5"},
        KeyCase{"right arrow alone",
                {xKeyCode(KEY_RIGHT), {}, Qt::Key_Right, QString()},
                KeyOutcome::record,
                124,
                0,
                "→"},
        KeyCase{"keypad arrow keeps only real modifiers",
                {xKeyCode(KEY_RIGHT), Qt::KeypadModifier, Qt::Key_Right, QString()},
                KeyOutcome::record,
                124,
                0,
                "→"},
        KeyCase{"escape", {xKeyCode(KEY_ESC), {}, Qt::Key_Escape, "\x1b"}, KeyOutcome::cancel},
        KeyCase{"escape with a modifier",
                {xKeyCode(KEY_ESC), super, Qt::Key_Escape, QString()},
                KeyOutcome::cancel},
        KeyCase{"repeat", {xKeyCode(KEY_K), ctrl, Qt::Key_K, "\x0b", true}, KeyOutcome::ignore},
        KeyCase{"control key alone",
                {xKeyCode(KEY_LEFTCTRL), ctrl, Qt::Key_Control, QString()},
                KeyOutcome::ignore},
        KeyCase{"super key alone",
                {xKeyCode(KEY_LEFTMETA), super, Qt::Key_Super_L, QString()},
                KeyOutcome::ignore},
        KeyCase{"shift key alone",
                {xKeyCode(KEY_RIGHTSHIFT), shift, Qt::Key_Shift, QString()},
                KeyOutcome::ignore},
        KeyCase{"no key code", {0, ctrl, Qt::Key_K, QString()}, KeyOutcome::refuse},
        KeyCase{"bare digit", {xKeyCode(KEY_5), {}, Qt::Key_5, "5"}, KeyOutcome::refuse}),
    [](const ::testing::TestParamInfo<KeyCase>& info) {
        std::string name;
        // GoogleTest wants unique parameter names of letters, digits and underscores, so "bare
        // letter" becomes bare_letter, and two descriptions must differ in more than punctuation.
        // The cast keeps isalnum defined for bytes above 127.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST(KeyChord, ModifiersToFlags) {
    EXPECT_EQ(flagsFromModifiers({}), 0u);
    EXPECT_EQ(flagsFromModifiers(Qt::ControlModifier), Chord::control);
    EXPECT_EQ(flagsFromModifiers(Qt::AltModifier), Chord::option);
    EXPECT_EQ(flagsFromModifiers(Qt::ShiftModifier), Chord::shift);
    EXPECT_EQ(flagsFromModifiers(Qt::MetaModifier), Chord::command);
    // Keypad and group switch have no flag and are dropped, so a keypad arrow records the same
    // chord as the plain arrow.
    EXPECT_EQ(flagsFromModifiers(Qt::KeypadModifier | Qt::GroupSwitchModifier), 0u);
}

TEST(KeyChord, KeyCodesByUsPosition) {
    // The A key has Mac code 0, so zero is a real key code.
    EXPECT_EQ(macKeyCode(xKeyCode(KEY_A)), 0);
    EXPECT_EQ(macKeyCode(xKeyCode(KEY_GRAVE)), 50);
    EXPECT_EQ(macKeyCode(xKeyCode(KEY_F11)), 103);
    EXPECT_EQ(macKeyCode(xKeyCode(KEY_ESC)), 53);
    EXPECT_FALSE(macKeyCode(0));
    // X key codes lie 8 above the evdev ones, so 8 is evdev code 0, which is no key.
    EXPECT_FALSE(macKeyCode(8));
}

TEST(KeyChord, TextWithoutModifiersOtherThanShift) {
    EXPECT_EQ(unmodifiedText({xKeyCode(KEY_K), {}, Qt::Key_K, "k"}), QStringLiteral("k"));
    // With Control held the text is the control character 0x0b, so the letter has to come from the
    // key, in lower case unless Shift is held.
    EXPECT_EQ(unmodifiedText({xKeyCode(KEY_K), Qt::ControlModifier, Qt::Key_K, "\x0b"}),
              QStringLiteral("k"));
    EXPECT_EQ(
        unmodifiedText({xKeyCode(KEY_K), Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_K, ""}),
        QStringLiteral("K"));
    EXPECT_FALSE(unmodifiedText({xKeyCode(KEY_F5), Qt::ControlModifier, Qt::Key_F5, ""}));
    EXPECT_FALSE(unmodifiedText({xKeyCode(KEY_ENTER), {}, Qt::Key_Return, "\r"}));
}

}  // namespace
}  // namespace vostrel
