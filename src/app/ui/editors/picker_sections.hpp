#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/action.hpp"
#include "model/presets.hpp"
#include "platform/event_sink.hpp"

namespace vostrel {

// True when the search is empty or the text contains it, ignoring case by the user's locale.
[[nodiscard]] bool matches(const QString& search, const QString& text);
[[nodiscard]] bool matches(const QString& search, std::string_view text);

// The file kinds of the open buttons, in order.
inline constexpr std::string_view fileKinds[] = {"Application", "File", "Folder"};
// The browser history presets, in order.
inline constexpr std::string_view browserNames[] = {"Back", "Forward"};

// Which entries of the action picker a search leaves visible, section by section.
struct PickerSections {
    struct Group {
        std::string title;
        std::vector<std::string> items;
        bool operator==(const Group&) const = default;
    };

    std::vector<WindowShortcut> windows;
    std::vector<SpaceDirection> directions;
    std::vector<std::string> browser;
    // The fixed choices and the sequence builder, shown only without a search.
    bool fixed = false;
    std::vector<std::string> openKinds;
    bool address = false;
    // "Click a button" and "Scroll".
    bool mouse = false;
    std::vector<Group> groups;
};

[[nodiscard]] PickerSections pickerSections(const QString& search);

// Whether a window shortcut row carries the checkmark for the current action.
[[nodiscard]] bool checked(const std::optional<Action>& current, const WindowShortcut& shortcut);

// The action "Set" stores for a typed address: only a web address with a host.
[[nodiscard]] std::optional<Action> webAction(const QString& text);

// What the picker's editors start with for the current action.
struct PickerPrefill {
    std::vector<Chord> keys;
    QString url;
    // The click and scroll editors: the middle button, down by one notch unless the current
    // action says otherwise.
    std::int64_t clickButton = 2;
    ScrollDirection direction = ScrollDirection::down;
    std::int64_t notches = 1;
};
[[nodiscard]] PickerPrefill prefill(const std::optional<Action>& current);

// The buttons "Click a button" offers, by system number: those a click action may press.
[[nodiscard]] QStringList clickButtonNames();

// Why a button may not click the given one, empty when it may: a button clicking itself
// would press itself again without end.
[[nodiscard]] QString clickRefusal(std::int64_t own, std::int64_t clicked);

// A sequence holds at most this many chords; both ways of adding stop there.
[[nodiscard]] bool canAddChord(std::size_t count);

// The sequence text: the display names joined with " → ".
[[nodiscard]] QString sequenceText(const std::vector<Chord>& keys);

}  // namespace vostrel
