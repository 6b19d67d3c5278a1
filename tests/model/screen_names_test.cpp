#include <gtest/gtest.h>

#include "model/presets.hpp"
#include "model/screen_names.hpp"

namespace vostrel {
namespace {

constexpr std::uint64_t ctrl = Chord::control;
constexpr std::uint64_t alt = Chord::option;
constexpr std::uint64_t shift = Chord::shift;
constexpr std::uint64_t super = Chord::command;

// A chord reads as Linux desktops write it, from its code and flags, whatever name is stored.
TEST(ScreenNames, ChordsReadAsLinuxShortcuts) {
    struct Case {
        Chord chord;
        std::string shown;
    };
    const Case cases[] = {
        {{40, super, "⌘K"}, "Super+K"},
        {{40, ctrl, "⌃K"}, "Ctrl+K"},
        {{18, super | shift, "⇧⌘!"}, "Shift+Super+1"},
        {{40, ctrl | alt | shift | super, "⌃⌥⇧⌘K"}, "Ctrl+Alt+Shift+Super+K"},
        {{49, ctrl | shift, "⌃⇧Space"}, "Ctrl+Shift+Space"},
        {{96, 0, "F5"}, "F5"},
        {{124, 0, "→"}, "Right"},
        {{36, alt, "⌥↩"}, "Alt+Return"},
        {{51, super, "⌘⌫"}, "Super+Backspace"},
        {{117, ctrl, "⌃⌦"}, "Ctrl+Delete"},
        {{48, alt, "⌥⇥"}, "Alt+Tab"},
        // The caps-lock and keypad bits are no modifiers on screen.
        {{123, Chord::numericPad | Chord::secondaryFunction, "←"}, "Left"},
        // A key the table does not know keeps the stored key text.
        {{10, super, "⌘§"}, "Super+§"},
        // A chord equal to a window shortcut reads as its title.
        {{126, ctrl, "whatever"}, "Overview"},
        {{103, Chord::secondaryFunction, "F11"}, "Show Desktop"},
    };
    for (const Case& c : cases) EXPECT_EQ(screenName(c.chord), c.shown) << c.chord.name;
}

TEST(ScreenNames, ActionsUseTheLinuxDesktopsWords) {
    EXPECT_EQ(screenTitle(Action::preset("Mission Control")), "Overview");
    EXPECT_EQ(screenTitle(Action::preset("Spotlight")), "Search");
    EXPECT_EQ(screenTitle(Action::preset("Copy")), "Copy");
    EXPECT_EQ(screenMappingTitle(Action::preset("Next desktop")), "Next Workspace");
    EXPECT_EQ(screenMappingTitle(Action::preset("Previous desktop")), "Previous Workspace");
    EXPECT_EQ(screenTitle(Action::preset("Show desktop")), "Show Desktop");
    EXPECT_EQ(screenTitle(Action::keys({Chord{40, super, "⌘K"}, Chord{126, ctrl, "⌃↑"}})),
              "Super+K → Overview");
    EXPECT_EQ(screenTitle(Action::native()), "Original");
    // The stored names stay as they are.
    EXPECT_EQ(Action::preset("Mission Control").title(), "Mission Control");
    EXPECT_EQ((Chord{40, super, "⌘K"}).displayName(), "⌘K");
}

TEST(ScreenNames, EveryWindowShortcutAndPresetHasALinuxName) {
    for (const WindowShortcut& shortcut : WindowShortcut::all())
        EXPECT_EQ(std::string(screenTitle(shortcut)).find("Mission"), std::string::npos);
    for (const PresetGroup& group : groups())
        for (const PresetItem& item : group.items) {
            const std::string shown(screenPresetName(item.name));
            EXPECT_EQ(shown.find("Mission"), std::string::npos) << item.name;
            EXPECT_EQ(shown.find("Spotlight"), std::string::npos) << item.name;
        }
}

}  // namespace
}  // namespace vostrel
