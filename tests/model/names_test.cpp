/*
 * Pins the exact display text of buttons, actions and key chords. Actions go through one
 * parameterised test that checks a title and a mapping title, each in its member and free-function
 * form; buttons and chords go through tables walked in a loop. The groups are linked: an action
 * made of keys shows its chords' display names joined by arrows, so a change in chord naming also
 * reaches the action titles.
 */
#include "model/names.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "model/presets.hpp"

namespace vostrel {
namespace {

// Values 0 to 2 have their own names; any other, negatives included, reads as "Button" plus the
// value and one, so -5 gives "Button -4". The largest value must give 9223372036854775808, which
// int64_t cannot hold, so the sum cannot be done in that type.
TEST(Label, NamesButtonsCountingFromOne) {
    struct Case {
        std::int64_t button;
        const char* text;
    };
    const Case cases[] = {
        {0, "Primary click"},
        {1, "Secondary click"},
        {2, "Middle click"},
        {3, "Button 4"},
        {4, "Button 5"},
        {9, "Button 10"},
        {255, "Button 256"},
        {-1, "Button 0"},
        {-5, "Button -4"},
        {std::numeric_limits<std::int64_t>::max(), "Button 9223372036854775808"},
        {std::numeric_limits<std::int64_t>::min(), "Button -9223372036854775807"},
    };
    for (const Case& c : cases) EXPECT_EQ(label(c.button), c.text) << c.button;
}

// Needs text that parses, since the result is dereferenced directly.
Url url(const char* text) {
    return *Url::parse(text);
}

struct Titled {
    const char* what;
    Action action;
    std::string title;
    // Differs from title only for the next and previous desktop presets, where "desktop" becomes
    // "Space".
    std::string mappingTitle;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Titled;
// it prints the row's name in place of a raw byte dump.
void PrintTo(const Titled& c, std::ostream* os) {
    *os << c.what;
}

class ActionTitles : public ::testing::TestWithParam<Titled> {};

TEST_P(ActionTitles, SummariseTheAction) {
    const Titled& c = GetParam();
    EXPECT_EQ(c.action.title(), c.title);
    EXPECT_EQ(title(c.action), c.title);
    EXPECT_EQ(c.action.mappingTitle(), c.mappingTitle);
    EXPECT_EQ(mappingTitle(c.action), c.mappingTitle);
}

// The result becomes part of the test name, so each what must be unique and hold only letters,
// digits or underscores.
std::string titledName(const ::testing::TestParamInfo<Titled>& info) {
    return info.param.what;
}

const Chord commandK{40, 0x100000, "⌘K"};
const Chord missionControlChord{126, 0x40000, "⌃↑"};

// File titles use the last path component minus its final extension: "My Report.final.pdf" gives
// "My Report.final", while ".profile" and "/" stay whole. Presets match by exact case, and
// unmatched ones show their own text. A scroll of 1 omits the count; 3 appends "3 notches".
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionTitles,
    ::testing::Values(
        Titled{"PresetShowDesktop", Action::preset("Show desktop"), "Show Desktop", "Show Desktop"},
        Titled{"PresetMissionControl", Action::preset("Mission Control"), "Mission Control",
               "Mission Control"},
        Titled{"PresetApplicationWindows", Action::preset("Application windows"),
               "Application Windows", "Application Windows"},
        Titled{"PresetPreviousApplication", Action::preset("Previous application"),
               "Previous Application", "Previous Application"},
        Titled{"PresetNextDesktop", Action::preset("Next desktop"), "Next desktop", "Next Space"},
        Titled{"PresetPreviousDesktop", Action::preset("Previous desktop"), "Previous desktop",
               "Previous Space"},
        Titled{"PresetOther", Action::preset("Copy"), "Copy", "Copy"},
        Titled{"PresetUnknown", Action::preset("Teleport"), "Teleport", "Teleport"},
        Titled{"PresetCaseMatters", Action::preset("show desktop"), "show desktop", "show desktop"},
        Titled{"OpenWeb", Action::open(url("https://example.com/docs/page.html?x=1")),
               "https://example.com/docs/page.html?x=1", "https://example.com/docs/page.html?x=1"},
        Titled{"OpenApplication", Action::open(url("file:///Applications/Calculator.app/")),
               "Calculator", "Calculator"},
        Titled{"OpenDesktopEntry",
               Action::open(url("file:///usr/share/applications/org.gnome.Calculator.desktop")),
               "org.gnome.Calculator", "org.gnome.Calculator"},
        Titled{"OpenDocument", Action::open(Url::file("/home/me/My Report.final.pdf", false)),
               "My Report.final", "My Report.final"},
        Titled{"OpenFolder", Action::open(Url::file("/home/me/Projects", true)), "Projects",
               "Projects"},
        Titled{"OpenHiddenFile", Action::open(Url::file("/home/me/.profile", false)), ".profile",
               ".profile"},
        Titled{"OpenRoot", Action::open(Url::file("/", true)), "/", "/"},
        Titled{"KeysOne", Action::keys({commandK}), "⌘K", "⌘K"},
        Titled{"ClickMiddle", Action::click(2), "Middle click", "Middle click"},
        Titled{"ClickPrimary", Action::click(0), "Primary click", "Primary click"},
        Titled{"ClickSideButton", Action::click(3), "Click Button 4", "Click Button 4"},
        Titled{"ScrollOneNotch", Action::scroll(Action::Scroll::Direction::up, 1), "Scroll up",
               "Scroll up"},
        Titled{"ScrollNotches", Action::scroll(Action::Scroll::Direction::right, 3),
               "Scroll right 3 notches", "Scroll right 3 notches"},
        Titled{"KeysEmpty", Action::keys({}), "", ""},
        Titled{"KeysSecondIsMissionControl",
               Action::keys({commandK, Chord{126, 0x40000, "stored name"}}), "⌘K → Mission Control",
               "⌘K → Mission Control"},
        Titled{"KeysThree", Action::keys({commandK, commandK, Chord{96, 0, "F5"}}), "⌘K → ⌘K → F5",
               "⌘K → ⌘K → F5"},
        Titled{"Native", Action::native(), "Original", "Original"},
        Titled{"Disabled", Action::disabled(), "Disabled", "Disabled"}),
    titledName);

struct Displayed {
    Chord chord;
    const char* name;
};

// Key code and flags together select the title, and the stored name is used only when no shortcut
// matches. Code 103 with 0x800000 reads "Show Desktop" even if stored as "anything"; adding
// 0x20000 breaks the match, so "⇧F11" stays.
TEST(DisplayName, WindowShortcutChordsReadAsTheirTitles) {
    const Displayed cases[] = {
        {Chord{126, 0x40000, "⌃↑"}, "Mission Control"},
        {Chord{125, 0x40000, "⌃↓"}, "Application Windows"},
        {Chord{103, 0x800000, "Show Desktop"}, "Show Desktop"},
        {Chord{103, 0x800000, "anything"}, "Show Desktop"},
        {Chord{48, 0x100000, "⌘⇥"}, "Previous Application"},
        // Flags must match exactly.
        {Chord{103, 0x800000 | 0x20000, "⇧F11"}, "⇧F11"},
        {Chord{126, 0x40000 | 0x100000, "⌃⌘↑"}, "⌃⌘↑"},
        {Chord{48, 0x40000, "⌃⇥"}, "⌃⇥"},
        // Other presets' chords keep their stored names.
        {Chord{8, 0x100000, "⌘C"}, "⌘C"},
        {Chord{124, 0x40000, "⌃→"}, "⌃→"},
        {Chord{40, 0x100000, ""}, ""},
    };
    for (const Displayed& c : cases) {
        EXPECT_EQ(c.chord.displayName(), c.name) << c.chord.name;
        EXPECT_EQ(displayName(c.chord), c.name) << c.chord.name;
    }
}

TEST(DisplayName, EveryWindowShortcutChordReadsAsItsTitle) {
    for (const WindowShortcut& shortcut : WindowShortcut::all()) {
        Chord chord = shortcut.chord();
        // Overwriting the name on this local chord proves that the title comes from the lookup and
        // not from text the shortcut supplied.
        chord.name = "recorded";
        EXPECT_EQ(chord.displayName(), shortcut.title);
        // A single chord gets no arrow, so the action's title must equal the chord's display name.
        EXPECT_EQ(Action::keys({chord}).title(), shortcut.title);
    }
}

}  // namespace
}  // namespace vostrel
