/*
 * Holds the built-in presets and the lookups over them. Four constexpr arrays form the catalogue,
 * which groups() exposes in declared order and presets() flattens into a map by name on first use.
 * Names tie the parts together: window shortcuts and Space directions refer to presets by name,
 * and static_asserts reject duplicate names and shortcuts without a preset. The other functions
 * translate between presets, chords, window overviews and Space directions.
 */
#include "model/presets.hpp"

#include <array>

namespace vostrel {
namespace {

constexpr std::uint64_t shift = Chord::shift;
constexpr std::uint64_t control = Chord::control;
constexpr std::uint64_t command = Chord::command;
constexpr std::uint64_t fn = Chord::secondaryFunction;

// The names are lookup keys. Renaming "Previous desktop" or "Next desktop" means changing rawValue
// as well, and the codes of "Mission Control" and "Application windows" are repeated in
// windowOverview.
constexpr std::array windows{
    PresetItem{"Previous application", 48, command},
    PresetItem{"Application windows", 125, control},
    PresetItem{"Mission Control", 126, control},
    PresetItem{"Show desktop", 103, fn},
    PresetItem{"Previous desktop", 123, control},
    PresetItem{"Next desktop", 124, control},
    PresetItem{"Minimize", 46, command},
    PresetItem{"Close window", 13, command | shift},
    PresetItem{"Toggle full screen", 3, command | control},
    PresetItem{"Hide application", 4, command},
    PresetItem{"New window", 45, command},
};

constexpr std::array navigation{
    PresetItem{"Back", 33, command},
    PresetItem{"Forward", 30, command},
    PresetItem{"Next tab", 48, control},
    PresetItem{"Previous tab", 48, control | shift},
    PresetItem{"New tab", 17, command},
    PresetItem{"Close tab", 13, command},
    PresetItem{"Reopen closed tab", 17, command | shift},
    PresetItem{"Refresh", 15, command},
};

constexpr std::array productivity{
    PresetItem{"Copy", 8, command},
    PresetItem{"Paste", 9, command},
    PresetItem{"Cut", 7, command},
    PresetItem{"Undo", 6, command},
    PresetItem{"Redo", 6, command | shift},
    PresetItem{"Select all", 0, command},
    PresetItem{"Save", 1, command},
    PresetItem{"Spotlight", 49, command},
    PresetItem{"Screenshot", 21, command | shift},
    PresetItem{"Emoji picker", 49, command | control},
};

// Auxiliary key types, not keyboard key codes.
constexpr std::array media{
    PresetItem{"Play or pause", 16, 0},  PresetItem{"Next track", 17, 0},
    PresetItem{"Previous track", 18, 0}, PresetItem{"Volume up", 0, 0},
    PresetItem{"Volume down", 1, 0},     PresetItem{"Mute", 7, 0},
};

// presets() compares group names with this constant to mark media entries. The mark is needed
// because the codes overlap: 0 is "Volume up" in media but "Select all" in productivity.
constexpr std::string_view mediaGroup = "Media";

constexpr std::array catalogue{
    PresetGroup{"Windows", windows},
    PresetGroup{"Navigation", navigation},
    PresetGroup{"Productivity", productivity},
    PresetGroup{mediaGroup, media},
};

// Compares each pair once: within a group j starts after i, so no item meets itself, and in later
// groups it starts at 0.
constexpr bool namesUnique() {
    for (std::size_t g = 0; g < catalogue.size(); ++g) {
        for (std::size_t i = 0; i < catalogue[g].items.size(); ++i) {
            for (std::size_t h = g; h < catalogue.size(); ++h) {
                for (std::size_t j = h == g ? i + 1 : 0; j < catalogue[h].items.size(); ++j) {
                    if (catalogue[g].items[i].name == catalogue[h].items[j].name) return false;
                }
            }
        }
    }
    return true;
}
// presets() relies on this, since emplace would silently drop the second of two equal names.
static_assert(namesUnique(), "every preset name must be unique across groups");

// The first text must match a catalogue name letter for letter; the second is the title shown.
// Hence "Show desktop" beside "Show Desktop".
constexpr std::array shortcuts{
    WindowShortcut{"Mission Control", "Mission Control", "rectangle.3.group"},
    WindowShortcut{"Application windows", "Application Windows", "macwindow.on.rectangle"},
    WindowShortcut{"Show desktop", "Show Desktop", "desktopcomputer"},
    WindowShortcut{"Previous application", "Previous Application", "square.stack"},
};

constexpr bool shortcutsArePresets() {
    for (const auto& shortcut : shortcuts) {
        bool found = false;
        for (const auto& group : catalogue) {
            for (const auto& item : group.items) found = found || item.name == shortcut.id;
        }
        if (!found) return false;
    }
    return true;
}
// Allows WindowShortcut::chord and Chord::displayName to dereference the result of preset(id)
// directly.
static_assert(shortcutsArePresets(), "every window shortcut must name a preset");

}  // namespace

// The span views a constant with static storage, so callers may keep it.
std::span<const PresetGroup> groups() {
    return catalogue;
}

const std::map<std::string, PresetEntry, std::less<>>& presets() {
    // Built once, on the first call, with initialisation that is thread-safe by the language; the
    // map is const afterwards, so references into it stay valid. std::less<> allows lookup by
    // string_view without building a string.
    static const auto table = [] {
        std::map<std::string, PresetEntry, std::less<>> built;
        for (const auto& group : catalogue) {
            for (const auto& item : group.items) {
                // "Mute" is stored as code 7, no flags, true; "Cut" as code 7, command, false.
                built.emplace(std::string(item.name),
                              PresetEntry{item.code, item.flags, group.name == mediaGroup});
            }
        }
        return built;
    }();
    return table;
}

// Matching is exact, including case: "mission control" finds nothing. The entry is returned as a
// copy.
std::optional<PresetEntry> preset(std::string_view name) {
    const auto& table = presets();
    auto found = table.find(name);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

bool isPreset(std::string_view name) {
    return presets().contains(name);
}

std::optional<WindowOverview> windowOverview(std::uint16_t code, std::uint64_t flags) {
    // Equality, not a bit test: control together with shift is not an overview.
    if (flags != control) return std::nullopt;
    if (code == 126) return WindowOverview::missionControl;
    if (code == 125) return WindowOverview::applicationWindows;
    return std::nullopt;
}

std::vector<std::string> arguments(WindowOverview overview) {
    switch (overview) {
        case WindowOverview::missionControl:
            return {};
        case WindowOverview::applicationWindows:
            return {"2"};
    }
    // Reached only by a value outside the enumerators. Leaving out a default lets compilers warn
    // when a new enumerator has no case.
    return {};
}

std::span<const WindowShortcut> WindowShortcut::all() {
    return shortcuts;
}

Chord WindowShortcut::chord() const {
    // The ids are checked against the catalogue at compile time.
    const PresetEntry entry = *preset(id);
    // Carries the shown title, not the id: the "Application windows" shortcut gives code 125,
    // control and the name "Application Windows".
    return Chord{entry.code, entry.flags, std::string(title)};
}

// The preset name that stands for a direction; spaceDirection and action both depend on it, so the
// pairing is written down once.
std::string_view rawValue(SpaceDirection direction) {
    switch (direction) {
        case SpaceDirection::left:
            return "Previous desktop";
        case SpaceDirection::right:
            return "Next desktop";
    }
    return {};
}

std::optional<SpaceDirection> spaceDirection(std::string_view rawValue) {
    for (SpaceDirection direction : allSpaceDirections) {
        // The qualifier is needed because the parameter hides the function of the same name.
        // Presets other than the two desktop ones match no direction.
        if (vostrel::rawValue(direction) == rawValue) return direction;
    }
    return std::nullopt;
}

std::string_view title(SpaceDirection direction) {
    switch (direction) {
        case SpaceDirection::left:
            return "Previous Space";
        case SpaceDirection::right:
            return "Next Space";
    }
    return {};
}

std::string_view icon(SpaceDirection direction) {
    switch (direction) {
        case SpaceDirection::left:
            return "arrow.left";
        case SpaceDirection::right:
            return "arrow.right";
    }
    return {};
}

// The reverse of spaceDirection: left gives the preset "Previous desktop", which presets()
// resolves to code 123 with control.
Action action(SpaceDirection direction) {
    return Action::preset(std::string(rawValue(direction)));
}

}  // namespace vostrel
