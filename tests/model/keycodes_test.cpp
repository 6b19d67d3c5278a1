/*
 * Checks the translation of key codes between macOS and Linux evdev in both directions, and of X
 * modifier state into chord flags. Handwritten pairs test the mapping against values stated
 * independently of it. Loops over keyPositions() then test properties of the whole table: coverage
 * of a US keyboard, agreement of the two directions, and a range that X can send. The remaining
 * tests cover keys without a counterpart and modifier bits that must be dropped.
 */
#include "model/keycodes.hpp"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <set>

#include "model/chord.hpp"

namespace vostrel {
namespace {

// An expected pair, kept apart from the KeyPosition entries under test.
struct Key {
    std::uint16_t mac;
    int evdev;
};

// Taking the array by reference lets the compiler deduce N and keeps the range loop working; a
// pointer would lose the length.
template <std::size_t N>
void expectBothWays(const Key (&keys)[N]) {
    for (const Key& key : keys) {
        EXPECT_EQ(evdevFromMac(key.mac), key.evdev) << key.mac;
        EXPECT_EQ(macFromEvdev(key.evdev), key.mac) << key.evdev;
    }
}

// Every key code the chord tables name, by what the key is.
TEST(KeyCodes, FunctionKeysInOrder) {
    // Written out in full because the evdev constants have gaps: F10 is 68, F11 is 87 and F13 is
    // 183.
    constexpr int evdev[] = {KEY_F1,  KEY_F2,  KEY_F3,  KEY_F4,  KEY_F5,  KEY_F6,  KEY_F7,
                             KEY_F8,  KEY_F9,  KEY_F10, KEY_F11, KEY_F12, KEY_F13, KEY_F14,
                             KEY_F15, KEY_F16, KEY_F17, KEY_F18, KEY_F19, KEY_F20};
    // The loop indexes Chord::function by the length of the local array, so differing sizes must
    // end the test first.
    ASSERT_EQ(Chord::function.size(), std::size(evdev));
    for (std::size_t i = 0; i < std::size(evdev); ++i) {
        // Addition binds tighter than the stream operator, so index 0 is reported as F1.
        EXPECT_EQ(evdevFromMac(Chord::function[i]), evdev[i]) << "F" << i + 1;
        EXPECT_EQ(macFromEvdev(evdev[i]), Chord::function[i]) << "F" << i + 1;
    }
}

TEST(KeyCodes, NamedKeys) {
    // Left and right modifiers have separate codes on both sides, such as 56 and 60 for the two
    // Shift keys, and must not be merged.
    const Key keys[] = {
        {48, KEY_TAB},       {49, KEY_SPACE},     {51, KEY_BACKSPACE},  {36, KEY_ENTER},
        {123, KEY_LEFT},     {124, KEY_RIGHT},    {125, KEY_DOWN},      {126, KEY_UP},
        {115, KEY_HOME},     {119, KEY_END},      {116, KEY_PAGEUP},    {121, KEY_PAGEDOWN},
        {117, KEY_DELETE},   {50, KEY_GRAVE},     {53, KEY_ESC},        {55, KEY_LEFTMETA},
        {54, KEY_RIGHTMETA}, {56, KEY_LEFTSHIFT}, {60, KEY_RIGHTSHIFT}, {58, KEY_LEFTALT},
        {61, KEY_RIGHTALT},  {59, KEY_LEFTCTRL},  {62, KEY_RIGHTCTRL},  {57, KEY_CAPSLOCK},
        {40, KEY_K},
    };
    expectBothWays(keys);
    // Checks only that each special key has a counterpart, not which one; the pairs above do that.
    for (const auto& special : Chord::special) {
        EXPECT_TRUE(evdevFromMac(special.code)) << special.name;
    }
}

// The letter and digit rows by their US positions: the order of the kVK_ numbering follows
// the original keyboard matrix, not the alphabet, so each letter is checked on its own.
TEST(KeyCodes, LettersDigitsAndPunctuation) {
    // Digits are irregular too: 5 is code 23 and 6 is code 22, so a computed row would be wrong.
    const Key keys[] = {
        {0, KEY_A},          {11, KEY_B},         {8, KEY_C},           {2, KEY_D},
        {14, KEY_E},         {3, KEY_F},          {5, KEY_G},           {4, KEY_H},
        {34, KEY_I},         {38, KEY_J},         {40, KEY_K},          {37, KEY_L},
        {46, KEY_M},         {45, KEY_N},         {31, KEY_O},          {35, KEY_P},
        {12, KEY_Q},         {15, KEY_R},         {1, KEY_S},           {17, KEY_T},
        {32, KEY_U},         {9, KEY_V},          {13, KEY_W},          {7, KEY_X},
        {16, KEY_Y},         {6, KEY_Z},          {29, KEY_0},          {18, KEY_1},
        {19, KEY_2},         {20, KEY_3},         {21, KEY_4},          {23, KEY_5},
        {22, KEY_6},         {26, KEY_7},         {28, KEY_8},          {25, KEY_9},
        {27, KEY_MINUS},     {24, KEY_EQUAL},     {33, KEY_LEFTBRACE},  {30, KEY_RIGHTBRACE},
        {42, KEY_BACKSLASH}, {41, KEY_SEMICOLON}, {39, KEY_APOSTROPHE}, {43, KEY_COMMA},
        {47, KEY_DOT},       {44, KEY_SLASH},
    };
    expectBothWays(keys);
}

TEST(KeyCodes, KeypadAndEditingKeys) {
    // The keypad digits skip a number: 7 is code 89 but 8 is code 91.
    const Key keys[] = {
        {82, KEY_KP0},        {83, KEY_KP1},     {84, KEY_KP2},     {85, KEY_KP3},
        {86, KEY_KP4},        {87, KEY_KP5},     {88, KEY_KP6},     {89, KEY_KP7},
        {91, KEY_KP8},        {92, KEY_KP9},     {65, KEY_KPDOT},   {67, KEY_KPASTERISK},
        {69, KEY_KPPLUS},     {78, KEY_KPMINUS}, {75, KEY_KPSLASH}, {76, KEY_KPENTER},
        {81, KEY_KPEQUAL},    {71, KEY_NUMLOCK}, {114, KEY_INSERT}, {72, KEY_VOLUMEUP},
        {73, KEY_VOLUMEDOWN}, {74, KEY_MUTE},
    };
    expectBothWays(keys);
}

// Every key of a US 104-key board that macOS numbers has a place; recording any of them works.
TEST(KeyCodes, CoverTheUsKeyboard) {
    std::set<int> mapped;
    for (const KeyPosition& position : keyPositions()) mapped.insert(position.evdev);
    // The evdev codes run without a break from Esc at 1 to the keypad dot at 83, so this block can
    // be checked as a range.
    for (int key = KEY_ESC; key <= KEY_KPDOT; ++key) {
        // Scroll Lock has no macOS key; everything else up to the keypad's dot does.
        if (key == KEY_SCROLLLOCK) continue;
        EXPECT_TRUE(mapped.contains(key)) << key;
    }
    // Past that block the codes are scattered, so the other keys of the board are listed one by
    // one.
    for (int key :
         {KEY_F11, KEY_F12, KEY_KPENTER, KEY_RIGHTCTRL, KEY_KPSLASH, KEY_RIGHTALT, KEY_HOME, KEY_UP,
          KEY_PAGEUP, KEY_LEFT, KEY_RIGHT, KEY_END, KEY_DOWN, KEY_PAGEDOWN, KEY_INSERT, KEY_DELETE,
          KEY_LEFTMETA, KEY_RIGHTMETA, KEY_COMPOSE}) {
        EXPECT_TRUE(mapped.contains(key)) << key;
    }
}

TEST(KeyCodes, RoundTripBothWays) {
    // Also proves that the table is one to one: if two entries shared a code, a lookup could
    // return only one partner and the other entry would fail.
    for (const KeyPosition& position : keyPositions()) {
        EXPECT_EQ(macFromEvdev(position.evdev), position.mac);
        EXPECT_EQ(evdevFromMac(position.mac), position.evdev);
        // Stored chords must stay sendable through an X key code, which is 8 to 255.
        EXPECT_GE(position.evdev + xKeyCodeOffset, 8);
        // X key codes are evdev codes plus an offset. With an offset of 8, evdev code 247 is the
        // highest that passes.
        EXPECT_LE(position.evdev + xKeyCodeOffset, 255) << position.mac;
    }
}

TEST(KeyCodes, UnknownKeysHaveNoPlace) {
    // Absence is tested as an empty result, not as 0, because 0 is the macOS code of the A key.
    for (std::uint16_t mac : {52, 63, 66, 68, 70, 108, 112, 127, 128, 200, 0xFFFF}) {
        EXPECT_FALSE(evdevFromMac(static_cast<std::uint16_t>(mac))) << mac;
    }
    // Real keys without a macOS code are mixed with -1 and 100000, which lie far outside the key
    // range and must also give no result.
    for (int evdev : {-1, 0, KEY_SYSRQ, KEY_SCROLLLOCK, KEY_PAUSE, KEY_POWER, KEY_FN, 100000}) {
        EXPECT_FALSE(macFromEvdev(evdev)) << evdev;
    }
}

TEST(KeyCodes, XModifierStateBecomesEventFlags) {
    struct Case {
        std::uint32_t state;
        std::uint64_t flags;
    };
    // Each modifier is checked alone first, then four together. The combined state 0x4D must equal
    // Chord::mask, which shows that Caps Lock is not part of the mask. The last row sets several
    // foreign bits at once, and none may leak into the flags.
    const Case cases[] = {
        {0, 0},
        {0x1, Chord::shift},
        {0x2, Chord::capsLock},
        {0x4, Chord::control},
        {0x8, Chord::option},
        {0x40, Chord::command},
        {0x1 | 0x4 | 0x8 | 0x40, Chord::mask},
        // Mod2 (Num Lock), Mod3, Mod5 and the pointer-button bits are not keyboard modifiers.
        {0x10 | 0x20 | 0x80 | 0x100 | 0x400 | 0x2000, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(flagsFromXState(c.state), c.flags) << c.state;
}

}  // namespace
}  // namespace vostrel
