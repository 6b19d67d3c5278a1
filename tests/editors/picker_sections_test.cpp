/*
 * Checks the logic behind the action picker without a window. pickerSections() turns a search text
 * into the sections to show, and the tests compare its lists and flags with what each search
 * should leave. The other functions cover the rest of the picker: which entry carries the
 * checkmark, which text counts as a web address, what the editors hold at the start, and how a
 * chord sequence is limited and spelled. Stored chord names use symbols such as ⌘K, while shown
 * text uses Linux names such as Super+K, and several tests cross between the two.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "app/ui/editors/picker_sections.hpp"
#include "model/names.hpp"

namespace vostrel {
namespace {

std::vector<std::string> windowIds(const PickerSections& s) {
    std::vector<std::string> out;
    for (const WindowShortcut& w : s.windows) out.emplace_back(w.id);
    return out;
}

std::vector<std::string> groupTitles(const PickerSections& s) {
    std::vector<std::string> out;
    for (const auto& g : s.groups) out.push_back(g.title);
    return out;
}

// The ids in the order they are offered. They are stored names and can differ from the shown ones:
// "Mission Control" is shown as "Overview".
const std::vector<std::string> allWindows{"Mission Control", "Application windows", "Show desktop",
                                          "Previous application"};
const std::vector<SpaceDirection> bothDirections{SpaceDirection::left, SpaceDirection::right};

TEST(PickerMatches, EmptySearchMatchesEverything) {
    EXPECT_TRUE(matches(QString(), QStringLiteral("anything")));
    EXPECT_TRUE(matches(QString(), QString()));
}

TEST(PickerMatches, SubstringIgnoringCase) {
    EXPECT_TRUE(matches(QStringLiteral("WINDOWS"), QStringLiteral("Application windows")));
    EXPECT_TRUE(matches(QStringLiteral("desk"), QStringLiteral("Show Desktop")));
    // Case is ignored beyond ASCII too.
    EXPECT_TRUE(matches(QStringLiteral("é"), QStringLiteral("CAFÉ")));
    // The text has to contain the search, not the other way round: "tabs" is longer than the "tab"
    // it would have to be found in.
    EXPECT_FALSE(matches(QStringLiteral("tabs"), QStringLiteral("Next tab")));
    // An empty text is matched by the empty search alone.
    EXPECT_FALSE(matches(QStringLiteral("x"), QString()));
}

TEST(PickerSections, EmptySearchShowsEverySection) {
    // The empty search is the unfiltered state, so the lists here are the full contents that the
    // later tests see narrowed.
    const PickerSections s = pickerSections({});
    EXPECT_EQ(windowIds(s), allWindows);
    EXPECT_EQ(s.directions, bothDirections);
    EXPECT_EQ(s.browser, (std::vector<std::string>{"Back", "Forward"}));
    EXPECT_TRUE(s.fixed);
    EXPECT_EQ(s.openKinds, (std::vector<std::string>{"Application", "File", "Folder"}));
    EXPECT_TRUE(s.address);
    EXPECT_EQ(groupTitles(s),
              (std::vector<std::string>{"Windows", "Navigation", "Productivity", "Media"}));
}

TEST(PickerSections, GroupsLeaveOutWhatTheFirstSectionsOffer) {
    const PickerSections s = pickerSections({});
    // Groups keep the order of the titles tested above, so 0 is Windows, 1 Navigation and 3 Media.
    // None of the items here repeats an entry of the windows section.
    EXPECT_EQ(s.groups[0].items,
              (std::vector<std::string>{"Minimize", "Close window", "Toggle full screen",
                                        "Hide application", "New window"}));
    EXPECT_EQ(s.groups[1].items.front(), "Next tab");
    // "Back" is already offered in the browser section, and its group must not offer it a second
    // time.
    EXPECT_EQ(std::count(s.groups[1].items.begin(), s.groups[1].items.end(), "Back"), 0);
    EXPECT_EQ(s.groups[3].items.size(), 6u);
}

TEST(PickerSections, WindowsInAnyCase) {
    for (const char* search : {"windows", "WINDOWS", "Windows"}) {
        const PickerSections s = pickerSections(QString::fromUtf8(search));
        // All four entries stay although only the id "Application windows" contains the word, so a
        // search can keep the whole section and not just the ids that match.
        EXPECT_EQ(windowIds(s), allWindows) << search;
        EXPECT_EQ(s.directions, bothDirections) << search;
        EXPECT_TRUE(s.browser.empty()) << search;
        EXPECT_FALSE(s.fixed) << search;
        EXPECT_TRUE(s.openKinds.empty()) << search;
        EXPECT_FALSE(s.address) << search;
        // Only the group whose title matches, with all its remaining items.
        ASSERT_EQ(groupTitles(s), std::vector<std::string>{"Windows"}) << search;
        EXPECT_EQ(s.groups[0].items.size(), 5u) << search;
    }
}

TEST(PickerSections, Desk) {
    const PickerSections s = pickerSections(QStringLiteral("desk"));
    // Unlike "windows", this search narrows the section to the one matching entry, while both
    // desktop directions remain.
    EXPECT_EQ(windowIds(s), std::vector<std::string>{"Show desktop"});
    EXPECT_EQ(s.directions, bothDirections);
    EXPECT_TRUE(s.browser.empty());
    EXPECT_FALSE(s.fixed);
    EXPECT_TRUE(s.openKinds.empty());
    EXPECT_FALSE(s.address);
    // Every preset holding "desk" is one of those offered above.
    EXPECT_TRUE(s.groups.empty());
}

TEST(PickerSections, FolderShowsOnlyItsOpenButton) {
    const PickerSections s = pickerSections(QStringLiteral("folder"));
    EXPECT_TRUE(s.windows.empty());
    EXPECT_TRUE(s.directions.empty());
    EXPECT_TRUE(s.browser.empty());
    EXPECT_FALSE(s.fixed);
    // The open buttons are filtered one by one, so "Application" and "File" go while "Folder"
    // stays.
    EXPECT_EQ(s.openKinds, std::vector<std::string>{"Folder"});
    EXPECT_FALSE(s.address);
    EXPECT_TRUE(s.groups.empty());
}

TEST(PickerSections, MatchingGroupTitleShowsAllItsItems) {
    const PickerSections s = pickerSections(QStringLiteral("media"));
    ASSERT_EQ(groupTitles(s), std::vector<std::string>{"Media"});
    // None of these names contains "media". The match on the group's title is enough to bring in
    // all of them, in their usual order.
    EXPECT_EQ(s.groups[0].items,
              (std::vector<std::string>{"Play or pause", "Next track", "Previous track",
                                        "Volume up", "Volume down", "Mute"}));
}

TEST(PickerSections, NavigationShowsBrowserHistoryAndItsGroupWithoutBackAndForward) {
    const PickerSections s = pickerSections(QStringLiteral("navigation"));
    // The browser section answers to "navigation" as well, although neither "Back" nor "Forward"
    // contains the word.
    EXPECT_EQ(s.browser, (std::vector<std::string>{"Back", "Forward"}));
    ASSERT_EQ(groupTitles(s), std::vector<std::string>{"Navigation"});
    // Six items are left after "Back" and "Forward" are taken out, even when the title itself is
    // what matched.
    EXPECT_EQ(s.groups[0].items.size(), 6u);
}

TEST(PickerSections, ItemNameMatchesShowOnlyThoseItems) {
    const PickerSections s = pickerSections(QStringLiteral("tab"));
    ASSERT_EQ(groupTitles(s), std::vector<std::string>{"Navigation"});
    // Here the title does not match, so the items are tested singly: five of the group's six
    // contain "tab", and the sixth is left out.
    EXPECT_EQ(s.groups[0].items, (std::vector<std::string>{"Next tab", "Previous tab", "New tab",
                                                           "Close tab", "Reopen closed tab"}));
}

TEST(PickerSections, OpenUrlMatchesTheAddressRowAndOpenButtons) {
    const PickerSections s = pickerSections(QStringLiteral("open"));
    EXPECT_EQ(s.openKinds.size(), 3u);
    EXPECT_TRUE(s.address);
    // "url" reaches the address row but none of the open buttons, whereas "open" reaches both.
    EXPECT_FALSE(pickerSections(QStringLiteral("url")).openKinds.size());
    EXPECT_TRUE(pickerSections(QStringLiteral("url")).address);
}

TEST(PickerChecked, ShowDesktopPresetAndItsChord) {
    const auto all = WindowShortcut::all();
    const auto showDesktop = std::find_if(
        all.begin(), all.end(), [](const WindowShortcut& w) { return w.id == "Show desktop"; });
    ASSERT_NE(showDesktop, all.end());
    // The same shortcut can be stored as a preset name or as a sequence holding just its chord.
    // Both forms have to check the "Show desktop" row and no other.
    const Chord chord = showDesktop->chord();
    for (const std::optional<Action>& current :
         {std::optional(Action::preset("Show desktop")), std::optional(Action::keys({chord}))}) {
        for (const WindowShortcut& w : all)
            EXPECT_EQ(checked(current, w), w.id == "Show desktop") << w.id;
    }
    // With shift added it is another chord, named by its own name.
    Chord shifted = chord;
    shifted.flags |= Chord::shift;
    shifted.name = "⇧F11";
    EXPECT_FALSE(checked(Action::keys({shifted}), *showDesktop));
    // Neither a missing action nor the native one checks a row.
    EXPECT_FALSE(checked(std::nullopt, *showDesktop));
    EXPECT_FALSE(checked(Action::native(), *showDesktop));
}

TEST(PickerAddress, OnlyWebAddressesWithAHost) {
    EXPECT_TRUE(webAction(QStringLiteral("https://example.com/a?b")));
    // The scheme is recognised in upper case too.
    EXPECT_TRUE(webAction(QStringLiteral("HTTP://EXAMPLE.COM")));
    EXPECT_FALSE(webAction(QStringLiteral("ftp://example.com")));
    EXPECT_FALSE(webAction(QStringLiteral("file:///usr/share/applications/x.desktop")));
    // A web scheme is not enough without a host, and in the next line a host is not enough without
    // a scheme.
    EXPECT_FALSE(webAction(QStringLiteral("http://")));
    EXPECT_FALSE(webAction(QStringLiteral("example.com")));
    EXPECT_FALSE(webAction(QString()));
    const std::optional<Action> action = webAction(QStringLiteral("https://example.com"));
    // Both parts are needed before the dereference below: there has to be an action, and it has to
    // be of the Open kind.
    ASSERT_TRUE(action && action->as<Action::Open>());
    EXPECT_EQ(action->as<Action::Open>()->url.absolute(), "https://example.com");
}

TEST(PickerPrefill, KeysFillTheSequence) {
    // Two chords, so that the order and the separator are tested as well. The stored names ⌘K and
    // ⌃L come out as "Super+K → Ctrl+L".
    const std::vector<Chord> chords{{40, Chord::command, "⌘K"}, {37, Chord::control, "⌃L"}};
    const PickerPrefill filled = prefill(Action::keys(chords));
    EXPECT_EQ(filled.keys, chords);
    EXPECT_TRUE(filled.url.isEmpty());
    EXPECT_EQ(sequenceText(filled.keys), QStringLiteral("Super+K → Ctrl+L"));
}

TEST(PickerPrefill, WebAddressFillsTheField) {
    // An address fills the field and leaves the key sequence empty, the mirror image of the test
    // above.
    const PickerPrefill filled = prefill(Action::open(*Url::parse("https://example.com/x")));
    EXPECT_EQ(filled.url, QStringLiteral("https://example.com/x"));
    EXPECT_TRUE(filled.keys.empty());
}

TEST(PickerPrefill, OthersLeaveTheEditorsEmpty) {
    // The file is an Open action like a web address, yet it must not appear in the address field.
    // The preset likewise is not spelled out as keys.
    for (const std::optional<Action>& current :
         {std::optional<Action>(), std::optional(Action::open(Url::file("/home/a/b.txt", false))),
          std::optional(Action::preset("Copy")), std::optional(Action::native()),
          std::optional(Action::disabled())}) {
        const PickerPrefill filled = prefill(current);
        EXPECT_TRUE(filled.keys.empty());
        EXPECT_TRUE(filled.url.isEmpty());
    }
}

TEST(PickerSequence, SixteenChordsAtMost) {
    EXPECT_TRUE(canAddChord(0));
    // The argument is the number of chords already there: with 15 a sixteenth still fits. The
    // check for 17 makes sure that a sequence over the limit is refused too, not just one exactly
    // at it.
    EXPECT_TRUE(canAddChord(15));
    EXPECT_FALSE(canAddChord(16));
    EXPECT_FALSE(canAddChord(17));
}

TEST(PickerSequence, DisplayNamesNameKnownChords) {
    const auto all = WindowShortcut::all();
    // A chord that belongs to a known window shortcut is written by its shown name instead of its
    // keys, so the first entry reads "Overview", while ⌘K is spelled out.
    EXPECT_EQ(sequenceText({Chord{40, Chord::command, "⌘K"}, all[0].chord()}),
              QStringLiteral("Super+K → Overview"));
    EXPECT_EQ(sequenceText({}), QString());
}

}  // namespace
}  // namespace vostrel

namespace vostrel {
namespace {

// A preset's chord is found by the Linux spelling and by the stored one alike.
TEST(PickerSearch, FindsAPresetByEitherSpellingOfItsChord) {
    for (const char* search : {"Super+C", "super+c", "⌘C"}) {
        const PickerSections sections = pickerSections(QString::fromUtf8(search));
        // Other entries may match the same text, so the test asks only that "Copy" is among the
        // items of some group.
        bool copy = false;
        for (const auto& group : sections.groups)
            for (const auto& item : group.items) copy = copy || item == "Copy";
        EXPECT_TRUE(copy) << search;
    }
    // Window entries are found by their chord too, and here by nothing else: exactly one is left.
    const PickerSections overview = pickerSections(QStringLiteral("Ctrl+Up"));
    ASSERT_EQ(overview.windows.size(), 1u);
    EXPECT_EQ(overview.windows.front().id, "Mission Control");
    // The id is "Mission Control", so this match can only come from something other than the id,
    // such as the shown name.
    EXPECT_EQ(pickerSections(QStringLiteral("overview")).windows.size(), 1u);
}

}  // namespace
}  // namespace vostrel
