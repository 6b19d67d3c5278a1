/*
 * Checks which chords count as valid, what the key tables hold, and when two chords are equal.
 * Chords are built directly from code, flags and name, so the validity table can include
 * combinations that should be refused. The table tests pin constants and their order, because key
 * codes, flag bits and symbols have to agree with one another for a chord to be named and checked
 * consistently.
 */
#include "model/chord.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vostrel {
namespace {

// The label contains spaces, so it is streamed into the failure message and not used as a test
// name; GoogleTest numbers the cases instead.
struct ChordCase {
    const char* what;
    Chord chord;
    bool valid;
};

class ChordValidity : public ::testing::TestWithParam<ChordCase> {};

TEST_P(ChordValidity, FollowsTheStorageRule) {
    EXPECT_EQ(GetParam().chord.valid(), GetParam().valid) << GetParam().what;
}

std::string repeated(const char* text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

// An ordinary key needs a modifier, while function keys and special keys such as Space may stand
// alone. Codes 62 and 63 are refused even with a modifier, though 52 and 64 pass, and 127 is the
// highest code allowed. A flag bit outside the mask makes the chord invalid. The one exception
// shown is code 103 with exactly the secondary function flag, and only under the exact name "Show
// Desktop".
INSTANTIATE_TEST_SUITE_P(
    Cases, ChordValidity,
    ::testing::Values(
        ChordCase{"command grave", {50, Chord::command, "⌘`"}, true},
        ChordCase{"bare grave", {50, 0, "`"}, false}, ChordCase{"bare letter", {40, 0, "K"}, false},
        ChordCase{"F5 alone", {96, 0, "F5"}, true}, ChordCase{"F20 alone", {90, 0, "F20"}, true},
        ChordCase{"Space alone", {49, 0, "Space"}, true},
        ChordCase{"arrow alone", {124, 0, "→"}, true},
        ChordCase{"forward delete alone", {117, 0, "⌦"}, true},
        ChordCase{"escape alone", {53, 0, "Esc"}, false},
        ChordCase{"escape with command", {53, Chord::command, "⌘Esc"}, false},
        ChordCase{"fn key code", {63, Chord::command, "⌘fn"}, false},
        ChordCase{"right control code", {62, Chord::control, "⌃x"}, false},
        ChordCase{"code 52 is ordinary", {52, Chord::command, "⌘x"}, true},
        ChordCase{"code 64 (F17) is ordinary", {64, Chord::command, "⌘F17"}, true},
        ChordCase{"code 127", {127, Chord::command, "⌘?"}, true},
        ChordCase{"code 128", {128, Chord::command, "⌘?"}, false},
        ChordCase{"code 65535", {65535, Chord::command, "⌘?"}, false},
        ChordCase{"all four modifiers", {0, Chord::mask, "⌃⌥⇧⌘A"}, true},
        ChordCase{"caps lock bit", {0, Chord::command | Chord::capsLock, "⌘A"}, false},
        ChordCase{
            "secondary function bit", {0, Chord::command | Chord::secondaryFunction, "⌘A"}, false},
        ChordCase{"device bit", {0, Chord::command | 0x1, "⌘A"}, false},
        ChordCase{"high bit", {0, Chord::command | (1ULL << 63), "⌘A"}, false},
        ChordCase{"Show Desktop", {103, Chord::secondaryFunction, "Show Desktop"}, true},
        ChordCase{"Show Desktop misnamed", {103, Chord::secondaryFunction, "Desktop"}, false},
        ChordCase{
            "Show Desktop lower case", {103, Chord::secondaryFunction, "show desktop"}, false},
        ChordCase{"fn F11 with shift",
                  {103, Chord::secondaryFunction | Chord::shift, "Show Desktop"},
                  false},
        ChordCase{"F11 alone", {103, 0, "F11"}, true},
        ChordCase{"empty name", {0, Chord::command, ""}, false},
        ChordCase{"63-character name", {0, Chord::command, repeated("a", 63)}, true},
        ChordCase{"64-character name", {0, Chord::command, repeated("a", 64)}, false},
        // Characters, not bytes: 63 three-byte symbols are 189 bytes.
        ChordCase{"63 symbols", {0, Chord::command, repeated("⌘", 63)}, true},
        ChordCase{"64 symbols", {0, Chord::command, repeated("⌘", 64)}, false},
        // A letter with its combining mark is a single character.
        ChordCase{"63 combined characters", {0, Chord::command, repeated("e\u0301", 63)}, true}));

// The order of mods matters as well as its content: control, option, shift, command is the order
// in which the symbols are written. The size is asserted first because the lines after it index up
// to 3.
TEST(ChordTables, HoldTheKeyboardConstants) {
    EXPECT_EQ(Chord::mask, Chord::shift | Chord::control | Chord::option | Chord::command);
    EXPECT_EQ(Chord::mask, 0x1E0000u);
    ASSERT_EQ(Chord::mods.size(), 4u);
    EXPECT_EQ(Chord::mods[0].flag, 0x40000u);
    EXPECT_EQ(Chord::mods[0].symbol, "⌃");
    EXPECT_EQ(Chord::mods[1].symbol, "⌥");
    EXPECT_EQ(Chord::mods[2].symbol, "⇧");
    EXPECT_EQ(Chord::mods[3].flag, 0x100000u);
    EXPECT_EQ(Chord::mods[3].symbol, "⌘");
    EXPECT_EQ(Chord::function.size(), 20u);
    EXPECT_EQ(Chord::special.size(), 13u);
}

// The number is the one printed on the key, starting at 1, so 122 gives 1 and not 0. Code 49 has a
// special name but is no function key, and so has no number.
TEST(ChordTables, FunctionNumbersCountFromOne) {
    EXPECT_EQ(Chord::functionNumber(122), 1);
    EXPECT_EQ(Chord::functionNumber(120), 2);
    EXPECT_EQ(Chord::functionNumber(103), 11);
    EXPECT_EQ(Chord::functionNumber(90), 20);
    EXPECT_EQ(Chord::functionNumber(0), std::nullopt);
    EXPECT_EQ(Chord::functionNumber(49), std::nullopt);
}

TEST(ChordTables, SpecialNamesByCode) {
    EXPECT_EQ(Chord::specialName(49), "Space");
    EXPECT_EQ(Chord::specialName(48), "⇥");
    EXPECT_EQ(Chord::specialName(121), "Page Down");
    EXPECT_EQ(Chord::specialName(36), "↩");
    // Code 50 has no fixed name; the validity table spells it with the character "`".
    EXPECT_EQ(Chord::specialName(50), std::nullopt);
}

// Each unequal chord differs from the first in a single field, so ignoring any one of the three
// would fail a line here.
TEST(ChordEquality, NeedsEqualCodeFlagsAndName) {
    const Chord chord{50, Chord::command, "⌘`"};
    EXPECT_EQ(chord, (Chord{50, Chord::command, "⌘`"}));
    EXPECT_NE(chord, (Chord{51, Chord::command, "⌘`"}));
    EXPECT_NE(chord, (Chord{50, Chord::option, "⌘`"}));
    EXPECT_NE(chord, (Chord{50, Chord::command, "⌘~"}));
}

// The two spellings differ as bytes, C3 89 against 45 CC 81, so a plain byte comparison would call
// them unequal.
TEST(ChordEquality, ComparesNamesAsUnicodeText) {
    // Precomposed and decomposed spellings of one character are the same text.
    EXPECT_EQ((Chord{14, Chord::option, "⌥\u00C9"}), (Chord{14, Chord::option, "⌥E\u0301"}));
    // Equivalence does not go as far as dropping accents: the letter without its mark remains a
    // different name.
    EXPECT_NE((Chord{14, Chord::option, "⌥\u00C9"}), (Chord{14, Chord::option, "⌥E"}));
    // Malformed bytes are never equal to a different spelling.
    EXPECT_NE((Chord{0, Chord::command, "\xFF"}), (Chord{0, Chord::command, "\xFE"}));
}

}  // namespace
}  // namespace vostrel
