/*
 * Turns stored key codes, modifier flags, preset names and actions into the words a Linux desktop
 * shows. A chord is first compared with the window shortcuts; one that matches none is spelled by
 * shortcutText, which joins modifierText and keyText. screenMappingTitle tries the Space
 * directions before handing over to screenTitle, which visits the action's value and sends its
 * chords through screenName. Nothing here changes stored data, and there is no state beyond
 * constant tables.
 */
#include "model/screen_names.hpp"

#include <array>
#include <variant>

#include "model/names.hpp"

namespace vostrel {
namespace {

struct KeyName {
    std::uint16_t code;
    std::string_view name;
};

// The keys of a US keyboard by macOS virtual key code, named as X11 desktops name them.
constexpr std::array keyNames{
    KeyName{0, "A"},
    KeyName{1, "S"},
    KeyName{2, "D"},
    KeyName{3, "F"},
    KeyName{4, "H"},
    KeyName{5, "G"},
    KeyName{6, "Z"},
    KeyName{7, "X"},
    KeyName{8, "C"},
    KeyName{9, "V"},
    KeyName{11, "B"},
    KeyName{12, "Q"},
    KeyName{13, "W"},
    KeyName{14, "E"},
    KeyName{15, "R"},
    KeyName{16, "Y"},
    KeyName{17, "T"},
    KeyName{18, "1"},
    KeyName{19, "2"},
    KeyName{20, "3"},
    KeyName{21, "4"},
    KeyName{22, "6"},
    KeyName{23, "5"},
    KeyName{24, "="},
    KeyName{25, "9"},
    KeyName{26, "7"},
    KeyName{27, "-"},
    KeyName{28, "8"},
    KeyName{29, "0"},
    KeyName{30, "]"},
    KeyName{31, "O"},
    KeyName{32, "U"},
    KeyName{33, "["},
    KeyName{34, "I"},
    KeyName{35, "P"},
    KeyName{36, "Return"},
    KeyName{37, "L"},
    KeyName{38, "J"},
    KeyName{39, "'"},
    KeyName{40, "K"},
    KeyName{41, ";"},
    KeyName{42, "\\"},
    KeyName{43, ","},
    KeyName{44, "/"},
    KeyName{45, "N"},
    KeyName{46, "M"},
    KeyName{47, "."},
    KeyName{48, "Tab"},
    KeyName{49, "Space"},
    KeyName{50, "`"},
    KeyName{51, "Backspace"},
    KeyName{53, "Escape"},
    KeyName{65, "KP_Decimal"},
    KeyName{67, "KP_Multiply"},
    KeyName{69, "KP_Add"},
    KeyName{71, "Num Lock"},
    KeyName{75, "KP_Divide"},
    KeyName{76, "KP_Enter"},
    KeyName{78, "KP_Subtract"},
    KeyName{81, "KP_Equal"},
    KeyName{82, "KP_0"},
    KeyName{83, "KP_1"},
    KeyName{84, "KP_2"},
    KeyName{85, "KP_3"},
    KeyName{86, "KP_4"},
    KeyName{87, "KP_5"},
    KeyName{88, "KP_6"},
    KeyName{89, "KP_7"},
    KeyName{91, "KP_8"},
    KeyName{92, "KP_9"},
    KeyName{114, "Insert"},
    KeyName{115, "Home"},
    KeyName{116, "Page Up"},
    KeyName{117, "Delete"},
    KeyName{119, "End"},
    KeyName{121, "Page Down"},
    KeyName{123, "Left"},
    KeyName{124, "Right"},
    KeyName{125, "Down"},
    KeyName{126, "Up"},
};

// Paired by index with Chord::mods, which modifierText walks: a change of order or length there
// has to be made here too, or flags get the wrong word.
constexpr std::array<std::string_view, 4> modifierNames{"Ctrl", "Alt", "Shift", "Super"};

// The stored name without its leading modifier symbols.
std::string_view storedKey(std::string_view stored) {
    bool stripped = true;
    // One pass drops symbols only in table order, so passes repeat until one removes nothing; a
    // name may then carry its symbols in whatever order.
    while (stripped && !stored.empty()) {
        stripped = false;
        for (const Chord::Modifier& modifier : Chord::mods) {
            if (stored.starts_with(modifier.symbol)) {
                stored.remove_prefix(modifier.symbol.size());
                stripped = true;
            }
        }
    }
    return stored;
}

// Joins several lambdas into one visitor, so that overload resolution picks the handler; an exact
// parameter type wins over a generic auto one.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

std::string modifierText(std::uint64_t flags) {
    std::string text;
    for (std::size_t i = 0; i < Chord::mods.size(); ++i) {
        if ((flags & Chord::mods[i].flag) == 0) continue;
        text += modifierNames[i];
        text += '+';
    }
    return text;
}

std::string keyText(std::uint16_t code) {
    // Function keys have no row in the table, so they are asked for first. A code known to neither
    // gives an empty string, which shortcutText takes as its signal to use the stored name.
    if (const auto number = Chord::functionNumber(code)) return "F" + std::to_string(*number);
    for (const KeyName& key : keyNames)
        if (key.code == code) return std::string(key.name);
    return {};
}

std::string shortcutText(std::uint16_t code, std::uint64_t flags, std::string_view stored) {
    std::string key = keyText(code);
    if (key.empty()) key = std::string(storedKey(stored));
    return modifierText(flags) + key;
}

// Unlisted names come back as the same view, so the result lives only as long as the caller's
// text.
std::string_view screenPresetName(std::string_view name) {
    if (name == "Mission Control") return "Overview";
    if (name == "Spotlight") return "Search";
    if (name == "Previous desktop") return "Previous workspace";
    if (name == "Next desktop") return "Next workspace";
    return name;
}

std::string_view screenTitle(const WindowShortcut& shortcut) {
    if (shortcut.id == "Mission Control") return "Overview";
    return shortcut.title;
}

std::string_view screenTitle(SpaceDirection direction) {
    switch (direction) {
        case SpaceDirection::left:
            return "Previous Workspace";
        case SpaceDirection::right:
            return "Next Workspace";
    }
    return {};
}

std::string screenName(const Chord& chord) {
    for (const WindowShortcut& shortcut : WindowShortcut::all()) {
        // Dereferenced unchecked: each shortcut's id has to be a preset name. Flags are compared
        // whole here, while the text below keeps only those in Chord::mask, so a chord with an
        // additional bit outside the mask is spelled out instead of titled.
        const PresetEntry entry = *preset(shortcut.id);
        if (entry.code == chord.code && entry.flags == chord.flags)
            return std::string(screenTitle(shortcut));
    }
    return shortcutText(chord.code, chord.flags & Chord::mask, chord.name);
}

std::string screenTitle(const Action& action) {
    return std::visit(Overloaded{
                          [](const Action::Preset& preset) -> std::string {
                              // Window shortcuts are matched first, so their title wins over
                              // screenPresetName, which serves the remaining presets.
                              for (const WindowShortcut& shortcut : WindowShortcut::all())
                                  if (shortcut.id == preset.name)
                                      return std::string(screenTitle(shortcut));
                              return std::string(screenPresetName(preset.name));
                          },
                          [](const Action::Keys& keys) {
                              std::string text;
                              // Chords are joined in order: two become "A → B", one has no arrow
                              // and an empty list gives empty text.
                              for (std::size_t i = 0; i < keys.chords.size(); ++i) {
                                  if (i > 0) text += " → ";
                                  text += screenName(keys.chords[i]);
                              }
                              return text;
                          },
                          [&](const auto&) { return action.title(); },
                      },
                      action.value);
}

std::string screenMappingTitle(const Action& action) {
    // The Space directions get their own titles here: "Previous desktop" reads "Previous
    // Workspace", while screenTitle alone gives "Previous workspace".
    if (const auto* preset = action.as<Action::Preset>())
        if (const auto direction = spaceDirection(preset->name))
            return std::string(screenTitle(*direction));
    return screenTitle(action);
}

}  // namespace vostrel
