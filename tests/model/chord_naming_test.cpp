/*
 * Checks how a key press becomes a named shortcut, from two kinds of event. One table feeds
 * chordFromKeyEvent with key codes and modifier flags; the other feeds chordFromXKeyEvent with X
 * key codes and state bits, and expects results in the same codes and flags as the first. Both
 * drivers compare code, flags and name separately, or expect no chord at all. The last tests look
 * at the modifier prefix and the function key names on their own.
 */
#include "model/chord_naming.hpp"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <string>

namespace vostrel {
namespace {

// These four are the modifiers a chord keeps. Together they make 0x1E0000, the value used in the
// rows that hold all of them.
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t option = 0x80000;
constexpr std::uint64_t command = 0x100000;
// This bit and the two below may accompany an event but must not reach the chord: F11 with fn is
// expected to have flags 0.
constexpr std::uint64_t capsLock = 0x10000;
constexpr std::uint64_t numericPad = 0x200000;
constexpr std::uint64_t fn = 0x800000;

// One key press and its expected chord. An absent text and an empty one are separate inputs, and
// an absent chord means the press is refused.
struct KeyEvent {
    const char* what;
    std::uint16_t code;
    std::uint64_t flags;
    std::optional<std::string> text;
    std::optional<Chord> chord;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label instead of the
// raw bytes of the struct.
void PrintTo(const KeyEvent& e, std::ostream* os) {
    *os << e.what;
}

class ChordFromKeyEvent : public ::testing::TestWithParam<KeyEvent> {};

TEST_P(ChordFromKeyEvent, NamesAndValidates) {
    const KeyEvent& e = GetParam();
    std::optional<std::string_view> text;
    // The view points into the parameter's own string, which lives through the whole test, so
    // nothing dangles during the call.
    if (e.text) text = *e.text;
    std::optional<Chord> chord = chordFromKeyEvent(e.code, e.flags, text);
    ASSERT_EQ(chord.has_value(), e.chord.has_value()) << (chord ? chord->name : "no chord");
    if (!chord) return;
    EXPECT_EQ(chord->code, e.chord->code);
    EXPECT_EQ(chord->flags, e.chord->flags);
    EXPECT_EQ(chord->name, e.chord->name);
}

std::string name(const ::testing::TestParamInfo<KeyEvent>& info) {
    return info.param.what;
}

// Names start with the modifiers in a fixed order, followed by a key name or the typed text in
// upper case, so "ß" becomes "SS". The length limit covers the whole name: 62 letters plus the
// command symbol make 63 and pass, while 63 letters make 64 and are refused. Escape and lone
// modifier keys give nothing, whatever the flags or text.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChordFromKeyEvent,
    ::testing::Values(
        KeyEvent{"F5Alone", 96, 0, std::nullopt, Chord{96, 0, "F5"}},
        KeyEvent{"F1IgnoresItsText", 122, 0, "\xEF\x9C\x84", Chord{122, 0, "F1"}},
        KeyEvent{"F20WithCommand", 90, command, std::nullopt, Chord{90, command, "⌘F20"}},
        KeyEvent{"F11WithFunctionBitDropped", 103, fn, std::nullopt, Chord{103, 0, "F11"}},
        KeyEvent{"BareLetterIsRefused", 40, 0, "k", std::nullopt},
        KeyEvent{"CommandK", 40, command, "k", Chord{40, command, "⌘K"}},
        KeyEvent{"ControlShiftSpace", 49, control | shift, " ",
                 Chord{49, control | shift, "⌃⇧Space"}},
        KeyEvent{"ArrowDropsPadAndFunctionBits", 124, numericPad | fn, std::nullopt,
                 Chord{124, 0, "→"}},
        KeyEvent{"OptionShiftArrow", 124, option | shift | numericPad | fn, std::nullopt,
                 Chord{124, option | shift, "⌥⇧→"}},
        KeyEvent{"AllFourInDisplayOrder", 0, command | shift | option | control, "A",
                 Chord{0, 0x1E0000, "⌃⌥⇧⌘A"}},
        KeyEvent{"CapsLockDropped", 40, command | capsLock, "K", Chord{40, command, "⌘K"}},
        KeyEvent{"DeviceBitsDropped", 40, command | 0x8 | 0x10, "k", Chord{40, command, "⌘K"}},
        KeyEvent{"ShiftedDigitNamedByItsText", 18, shift, "!", Chord{18, shift, "⇧!"}},
        KeyEvent{"CommandGrave", 50, command, "`", Chord{50, command, "⌘`"}},
        KeyEvent{"UpperCaseByUnicode", 27, command | option, "ß",
                 Chord{27, command | option, "⌥⌘SS"}},
        KeyEvent{"NonLatinLayout", 40, control, "л", Chord{40, control, "⌃Л"}},
        KeyEvent{"ReturnAlone", 36, 0, "\r", Chord{36, 0, "↩"}},
        KeyEvent{"ForwardDeleteAlone", 117, 0, std::nullopt, Chord{117, 0, "⌦"}},
        KeyEvent{"PageDownWithControl", 121, control, std::nullopt,
                 Chord{121, control, "⌃Page Down"}},
        KeyEvent{"EscapeNever", 53, command, "\x1B", std::nullopt},
        KeyEvent{"EscapeAlone", 53, 0, std::nullopt, std::nullopt},
        KeyEvent{"NoTextNoName", 0, command, std::nullopt, std::nullopt},
        KeyEvent{"EmptyTextNoName", 0, command, "", std::nullopt},
        KeyEvent{"ControlCharacterNamesNothing", 76, command, "\x03", std::nullopt},
        KeyEvent{"ModifierKeyAlone", 56, shift, std::nullopt, std::nullopt},
        KeyEvent{"ModifierKeyWithText", 55, command, "x", std::nullopt},
        KeyEvent{"CodeOutsideTheKeyboard", 130, command, "x", std::nullopt},
        KeyEvent{"NameOf63Characters", 0, command, std::string(62, 'a'),
                 Chord{0, command, "⌘" + std::string(62, 'A')}},
        KeyEvent{"NameOf64Characters", 0, command, std::string(63, 'a'), std::nullopt}),
    name);

// The same idea for X events, with wider fields: keycode takes 32 bits, so values beyond any real
// key can be tried. The expected chord is written in the other table's codes.
struct XKeyEvent {
    const char* what;
    std::uint32_t keycode;
    std::uint32_t state;
    std::optional<std::string> text;
    std::optional<Chord> chord;
};

void PrintTo(const XKeyEvent& e, std::ostream* os) {
    *os << e.what;
}

class ChordFromXKeyEvent : public ::testing::TestWithParam<XKeyEvent> {};

TEST_P(ChordFromXKeyEvent, MapsPositionAndModifiers) {
    const XKeyEvent& e = GetParam();
    std::optional<std::string_view> text;
    if (e.text) text = *e.text;
    std::optional<Chord> chord = chordFromXKeyEvent(e.keycode, e.state, text);
    ASSERT_EQ(chord.has_value(), e.chord.has_value()) << (chord ? chord->name : "no chord");
    if (!chord) return;
    EXPECT_EQ(chord->code, e.chord->code);
    EXPECT_EQ(chord->flags, e.chord->flags);
    EXPECT_EQ(chord->name, e.chord->name);
}

std::string xName(const ::testing::TestParamInfo<XKeyEvent>& info) {
    return info.param.what;
}

// The X modifier masks. The rows expect Mod1 to become option and Mod4 command, while Lock and
// Mod2 are ignored.
constexpr std::uint32_t xShift = 0x1, xLock = 0x2, xControl = 0x4, xMod1 = 0x8, xMod2 = 0x10,
                        xMod4 = 0x40;

// X key codes are the kernel's event codes plus 8, hence the additions. The key's position decides
// the code and its text the name: the key at the Q position typing "a" gives code 12 and "⌘A".
// Code 7 lies below the offset, where an unsigned subtraction would wrap around, and 0x80000000
// must be refused, not narrowed to a 16-bit code.
INSTANTIATE_TEST_SUITE_P(
    Keys, ChordFromXKeyEvent,
    ::testing::Values(
        XKeyEvent{"SuperK", KEY_K + 8, xMod4, "k", Chord{40, command, "⌘K"}},
        XKeyEvent{"ControlShiftSpace", KEY_SPACE + 8, xControl | xShift, " ",
                  Chord{49, control | shift, "⌃⇧Space"}},
        XKeyEvent{"AltLeft", KEY_LEFT + 8, xMod1, std::nullopt, Chord{123, option, "⌥←"}},
        XKeyEvent{"NumLockAndCapsLockIgnored", KEY_F5 + 8, xMod2 | xLock, std::nullopt,
                  Chord{96, 0, "F5"}},
        XKeyEvent{"ControlBracket", KEY_LEFTBRACE + 8, xControl, "[", Chord{33, control, "⌃["}},
        XKeyEvent{"AzertyLetterKeepsItsPosition", KEY_Q + 8, xMod4, "a", Chord{12, command, "⌘A"}},
        XKeyEvent{"BareLetter", KEY_K + 8, 0, "k", std::nullopt},
        XKeyEvent{"KeyWithoutMacPlace", KEY_SYSRQ + 8, xMod4, std::nullopt, std::nullopt},
        XKeyEvent{"KeyCodeBelowEight", 7, xMod4, "x", std::nullopt},
        XKeyEvent{"KeyCodeOutOfRange", 0x80000000u, xMod4, "x", std::nullopt},
        XKeyEvent{"Escape", KEY_ESC + 8, xMod4, "\x1B", std::nullopt}),
    xName);

// The order of the symbols does not follow the bit values: shift is the lowest bit of the four but
// comes third. Bits outside the four add nothing to the prefix.
TEST(ModifierPrefix, FollowsDisplayOrder) {
    EXPECT_EQ(modifierPrefix(0), "");
    EXPECT_EQ(modifierPrefix(command | control), "⌃⌘");
    EXPECT_EQ(modifierPrefix(shift | option), "⌥⇧");
    EXPECT_EQ(modifierPrefix(0x1E0000 | capsLock | fn), "⌃⌥⇧⌘");
}

TEST(KeyName, FunctionKeysCountFromOne) {
    // Listed by function key number, since the codes follow no numeric order: index 0 holds 122
    // for F1 and index 19 holds 90 for F20. The text "x" passed below must not affect the name.
    const std::uint16_t codes[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                   103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
    for (std::size_t i = 0; i < std::size(codes); ++i) {
        EXPECT_EQ(keyName(codes[i], "x"), "F" + std::to_string(i + 1));
    }
}

}  // namespace
}  // namespace vostrel
