#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/action.hpp"
#include "model/chord.hpp"

namespace vostrel {

// The fixed vocabulary of named system shortcuts. Only the names are ever stored; the tables
// are constant and safe to read from any thread.

// One entry of a group: the preset's name and its chord (or media key type for "Media").
struct PresetItem {
    std::string_view name;
    std::uint16_t code;
    std::uint64_t flags;
};

struct PresetGroup {
    std::string_view name;
    std::span<const PresetItem> items;
};

// What a preset name stands for. For media presets the code is the auxiliary key type
// (sound up 0, sound down 1, mute 7, play 16, next 17, previous 18), not a keyboard key code.
struct PresetEntry {
    std::uint16_t code;
    std::uint64_t flags;
    bool media;

    bool operator==(const PresetEntry&) const = default;
};

// The groups in display order: "Windows", "Navigation", "Productivity", "Media".
[[nodiscard]] std::span<const PresetGroup> groups();

// Every preset by name (case-sensitive), built from the groups once on first use.
[[nodiscard]] const std::map<std::string, PresetEntry, std::less<>>& presets();

[[nodiscard]] std::optional<PresetEntry> preset(std::string_view name);
[[nodiscard]] bool isPreset(std::string_view name);

// The two system overviews and the chords that select them.
enum class WindowOverview { missionControl, applicationWindows };

// The overview selected by exactly control plus Up (Mission Control) or Down (application
// windows); any other code or any other flags give nothing.
[[nodiscard]] std::optional<WindowOverview> windowOverview(std::uint16_t code, std::uint64_t flags);

// The system application that shows both overviews.
inline constexpr std::string_view windowOverviewApplication =
    "/System/Applications/Mission Control.app";

// Launch arguments: none for Mission Control, "2" for the application windows.
[[nodiscard]] std::vector<std::string> arguments(WindowOverview overview);

// A window or desktop shortcut offered at the top of the action picker.
struct WindowShortcut {
    std::string_view id;  // a preset name
    std::string_view title;
    std::string_view symbol;  // system symbol image name

    // Mission Control, Application Windows, Show Desktop, Previous Application, in that order.
    [[nodiscard]] static std::span<const WindowShortcut> all();

    // The preset's code and flags, named with the title.
    [[nodiscard]] Chord chord() const;
};

// The two Space-switch choices; the raw value is the preset name.
enum class SpaceDirection { left, right };

inline constexpr SpaceDirection allSpaceDirections[] = {SpaceDirection::left,
                                                        SpaceDirection::right};

[[nodiscard]] std::string_view rawValue(SpaceDirection direction);
// Exactly "Previous desktop" or "Next desktop".
[[nodiscard]] std::optional<SpaceDirection> spaceDirection(std::string_view rawValue);
// "Previous Space", "Next Space".
[[nodiscard]] std::string_view title(SpaceDirection direction);
// "arrow.left", "arrow.right".
[[nodiscard]] std::string_view icon(SpaceDirection direction);
// The preset action named by the raw value.
[[nodiscard]] Action action(SpaceDirection direction);

}  // namespace vostrel
