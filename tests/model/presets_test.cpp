/*
 * Checks the preset catalogue against two hand-written tables, one of key chords and one of media
 * keys, and then the lookups built on it: search by exact name, recognition of the two window
 * overviews, the list of window shortcuts and the two space directions. The tables follow the
 * catalogue's own order, because one test joins them and compares the result with a walk over
 * groups(). Beyond these constants the tests share no state, so they can run in any order.
 */
#include "model/presets.hpp"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/keycodes.hpp"

namespace vostrel {
namespace {

// Modifier bits written as plain numbers, so the expected flags do not depend on the model's own
// constants. Each is a single bit and they combine with |, so command | shift is 0x100000 |
// 0x20000 = 0x120000.
constexpr std::uint64_t shift = 0x20000;
constexpr std::uint64_t control = 0x40000;
constexpr std::uint64_t command = 0x100000;
constexpr std::uint64_t fn = 0x800000;

// Each keyboard preset with its key given by position (evdev), so the macOS key codes of the
// catalogue are checked against the key table rather than against themselves.
struct KeyboardPreset {
    const char* group;
    const char* name;
    // An evdev code, not the macOS code the catalogue stores; the test converts the stored code
    // before comparing.
    int key;
    std::uint64_t flags;
};

// Rows must stay in catalogue order, group by group, or the order test fails. There are 29 of
// them; with the six media rows they make the 35 that MapHasEveryNameOnce expects, so a new preset
// means a new row and a new count.
constexpr KeyboardPreset keyboardPresets[] = {
    {"Windows", "Previous application", KEY_TAB, command},
    {"Windows", "Application windows", KEY_DOWN, control},
    {"Windows", "Mission Control", KEY_UP, control},
    {"Windows", "Show desktop", KEY_F11, fn},
    {"Windows", "Previous desktop", KEY_LEFT, control},
    {"Windows", "Next desktop", KEY_RIGHT, control},
    {"Windows", "Minimize", KEY_M, command},
    {"Windows", "Close window", KEY_W, command | shift},
    {"Windows", "Toggle full screen", KEY_F, command | control},
    {"Windows", "Hide application", KEY_H, command},
    {"Windows", "New window", KEY_N, command},
    {"Navigation", "Back", KEY_LEFTBRACE, command},
    {"Navigation", "Forward", KEY_RIGHTBRACE, command},
    {"Navigation", "Next tab", KEY_TAB, control},
    {"Navigation", "Previous tab", KEY_TAB, control | shift},
    {"Navigation", "New tab", KEY_T, command},
    {"Navigation", "Close tab", KEY_W, command},
    {"Navigation", "Reopen closed tab", KEY_T, command | shift},
    {"Navigation", "Refresh", KEY_R, command},
    {"Productivity", "Copy", KEY_C, command},
    {"Productivity", "Paste", KEY_V, command},
    {"Productivity", "Cut", KEY_X, command},
    {"Productivity", "Undo", KEY_Z, command},
    {"Productivity", "Redo", KEY_Z, command | shift},
    {"Productivity", "Select all", KEY_A, command},
    {"Productivity", "Save", KEY_S, command},
    {"Productivity", "Spotlight", KEY_SPACE, command},
    {"Productivity", "Screenshot", KEY_4, command | shift},
    {"Productivity", "Emoji picker", KEY_SPACE, command | control},
};

struct MediaPreset {
    const char* name;
    // Ends up in the code field of the entry, with flags 0 and media true. Zero is a real value
    // here, as "Volume up" has it, so it cannot stand for "none".
    std::uint16_t type;
};

constexpr MediaPreset mediaPresets[] = {
    {"Play or pause", 16}, {"Next track", 17}, {"Previous track", 18},
    {"Volume up", 0},      {"Volume down", 1}, {"Mute", 7},
};

// Flattens both sides to "group/item" strings, such as "Windows/Minimize", so one comparison
// catches a wrong group, a wrong name, a wrong position and a surplus or absent item.
TEST(Presets, GroupsHoldTheCatalogueInOrder) {
    std::vector<std::string> order;
    std::vector<std::string> expected;
    for (const auto& group : groups()) {
        for (const auto& item : group.items) {
            order.push_back(std::string(group.name) + "/" + std::string(item.name));
        }
    }
    for (const auto& p : keyboardPresets) expected.push_back(std::string(p.group) + "/" + p.name);
    // Media rows carry no group of their own and are appended last, so the Media group has to
    // close the catalogue.
    for (const auto& p : mediaPresets) expected.push_back(std::string("Media/") + p.name);
    EXPECT_EQ(order, expected);
}

TEST(Presets, KeyboardPresetsSendTheirKeyByPosition) {
    for (const auto& p : keyboardPresets) {
        SCOPED_TRACE(p.name);
        std::optional<PresetEntry> entry = preset(p.name);
        // The assertion must come before entry is dereferenced. It also ends the whole test, so
        // rows after an absent preset go unchecked in that run.
        ASSERT_TRUE(entry);
        // For "Previous application" the stored code is 48, which has to convert to KEY_TAB.
        EXPECT_EQ(evdevFromMac(entry->code), p.key);
        EXPECT_EQ(entry->flags, p.flags);
        EXPECT_FALSE(entry->media);
    }
}

TEST(Presets, MediaPresetsCarryAuxiliaryKeyTypes) {
    for (const auto& p : mediaPresets) {
        SCOPED_TRACE(p.name);
        // Comparing the optional with a plain entry needs no check first: an empty optional is
        // unequal to any entry, so an unknown name simply fails here.
        EXPECT_EQ(preset(p.name), (PresetEntry{p.type, 0, true}));
    }
}

// The map is keyed by name across all groups, so a name used in two groups would be lost in it.
// The set counts distinct names on the catalogue side: one repeated name among 35 items would
// leave 34.
TEST(Presets, MapHasEveryNameOnce) {
    EXPECT_EQ(presets().size(), 35u);
    std::set<std::string> names;
    for (const auto& group : groups()) {
        for (const auto& item : group.items) names.insert(std::string(item.name));
    }
    EXPECT_EQ(names.size(), 35u);
}

// A key code alone does not identify a preset. Code 48 serves three presets that differ in flags,
// and code 0 is both "Volume up" and "Select all", so the media mark has to be looked at as well.
TEST(Presets, SharedKeyCodesAreToldApartByFlagsOrMedia) {
    EXPECT_EQ(preset("Previous application")->code, 48);
    EXPECT_EQ(preset("Next tab")->code, 48);
    EXPECT_EQ(preset("Previous tab")->code, 48);
    EXPECT_NE(preset("Next tab")->flags, preset("Previous tab")->flags);
    EXPECT_NE(preset("Next tab")->flags, preset("Previous application")->flags);

    EXPECT_EQ(preset("Volume up"), (PresetEntry{0, 0, true}));
    EXPECT_EQ(preset("Select all"), (PresetEntry{0, command, false}));
}

// Covers changed case, a space before or after, the empty string, a group name and two on-screen
// titles. isPreset and preset have to agree on every one of them.
TEST(Presets, NamesMatchExactly) {
    for (const char* name : {"copy", "COPY", "Mission control", "Copy ", " Copy", "", "Media",
                             "Show Desktop", "Previous Space"}) {
        EXPECT_FALSE(isPreset(name)) << name;
        EXPECT_FALSE(preset(name)) << name;
    }
    EXPECT_TRUE(isPreset("Copy"));
    EXPECT_TRUE(isPreset("Show desktop"));
}

struct OverviewCase {
    std::uint16_t code;
    std::uint64_t flags;
    // Empty when the chord selects no overview.
    std::optional<WindowOverview> overview;
};

// Flags are matched as a whole, not tested for the control bit: 126 with control selects Mission
// Control, but adding shift, or dropping control, selects nothing. Codes 123 and 124 are the left
// and right arrows, which must not be taken for overviews even with control held.
TEST(WindowOverview, OnlyControlAndUpOrDownSelectsOne) {
    const OverviewCase cases[] = {
        {126, control, WindowOverview::missionControl},
        {125, control, WindowOverview::applicationWindows},
        {126, control | shift, std::nullopt},
        {125, control | command, std::nullopt},
        {126, control | fn, std::nullopt},
        {126, 0, std::nullopt},
        {123, control, std::nullopt},
        {124, control, std::nullopt},
        {0, control, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windowOverview(c.code, c.flags), c.overview) << c.code << " " << c.flags;
    }
}

// Both overviews start the same application and differ only in arguments: none for Mission
// Control, the single argument "2" for application windows.
TEST(WindowOverview, LaunchesTheOverviewApplication) {
    EXPECT_EQ(windowOverviewApplication, "/System/Applications/Mission Control.app");
    EXPECT_EQ(arguments(WindowOverview::missionControl), std::vector<std::string>{});
    EXPECT_EQ(arguments(WindowOverview::applicationWindows), std::vector<std::string>{"2"});
}

// The id is the preset name and the title is the text shown, and they can differ in capitals:
// "Show desktop" against "Show Desktop". The chord takes its name from the title, while the id has
// to remain a valid preset name.
TEST(WindowShortcut, ListsTheFourShortcutsWithTheirPresetChords) {
    struct Expected {
        const char* id;
        const char* title;
        const char* symbol;
        std::uint16_t code;
        std::uint64_t flags;
    };
    const Expected expected[] = {
        {"Mission Control", "Mission Control", "rectangle.3.group", 126, control},
        {"Application windows", "Application Windows", "macwindow.on.rectangle", 125, control},
        {"Show desktop", "Show Desktop", "desktopcomputer", 103, fn},
        {"Previous application", "Previous Application", "square.stack", 48, command},
    };
    auto all = WindowShortcut::all();
    // Stops the test on a different length, so the loop can index both lists with the same i.
    ASSERT_EQ(all.size(), std::size(expected));
    for (std::size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].id, expected[i].id);
        EXPECT_EQ(all[i].title, expected[i].title);
        EXPECT_EQ(all[i].symbol, expected[i].symbol);
        EXPECT_TRUE(isPreset(all[i].id));
        const Chord chord = all[i].chord();
        EXPECT_EQ(chord.code, expected[i].code);
        EXPECT_EQ(chord.flags, expected[i].flags);
        EXPECT_EQ(chord.name, expected[i].title);
        // The picker adds these to sequences, so each must be storable.
        EXPECT_TRUE(chord.valid());
    }
}

// The raw value is the preset name, which the action uses, while the title speaks of a Space: left
// is "Previous desktop" inside and "Previous Space" on screen.
TEST(SpaceDirection, NamesThePresetsAndTheirTitles) {
    ASSERT_EQ(std::size(allSpaceDirections), 2u);
    EXPECT_EQ(allSpaceDirections[0], SpaceDirection::left);
    EXPECT_EQ(allSpaceDirections[1], SpaceDirection::right);

    EXPECT_EQ(rawValue(SpaceDirection::left), "Previous desktop");
    EXPECT_EQ(rawValue(SpaceDirection::right), "Next desktop");
    EXPECT_EQ(title(SpaceDirection::left), "Previous Space");
    EXPECT_EQ(title(SpaceDirection::right), "Next Space");
    EXPECT_EQ(icon(SpaceDirection::left), "arrow.left");
    EXPECT_EQ(icon(SpaceDirection::right), "arrow.right");
    EXPECT_EQ(action(SpaceDirection::left), Action::preset("Previous desktop"));
    EXPECT_EQ(action(SpaceDirection::right), Action::preset("Next desktop"));
    // Raw values must survive the way back: looking one up has to return the direction it came
    // from.
    for (SpaceDirection direction : allSpaceDirections) {
        EXPECT_TRUE(isPreset(rawValue(direction)));
        EXPECT_EQ(spaceDirection(rawValue(direction)), direction);
    }
}

// Titles are not accepted in place of raw values, and neither is a preset name that belongs to no
// direction, such as "Previous application".
TEST(SpaceDirection, AcceptsExactlyTheTwoRawValues) {
    for (const char* text : {"next desktop", "Next Desktop", "Next Space", "Next desktop ", "",
                             "left", "Previous application"}) {
        EXPECT_FALSE(spaceDirection(text)) << text;
    }
}

}  // namespace
}  // namespace vostrel
