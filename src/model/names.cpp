/*
 * Builds the text shown for actions, chords and button numbers. Action::title chooses a formatter
 * by the kind of action held and hands addresses, key sequences and scrolls to the helpers below.
 * Key sequences go on to Chord::displayName, which prefers a window shortcut's title to the
 * chord's stored name. Action::mappingTitle first looks for a Space preset, which has its own
 * wording, and otherwise falls back to title.
 */
#include "model/names.hpp"

#include <array>
#include <string_view>
#include <variant>

#include "model/presets.hpp"

namespace vostrel {
namespace {

// Merges the call operators of several lambdas into one object, so that std::visit picks the one
// fitting the held type.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string openTitle(const Url& url) {
    if (!url.isFile()) return url.absolute();
    std::string name = url.lastComponent();
    std::string extension = url.extension();
    // Drops the extension and its dot: "Calculator.app" goes from 14 to 14 - 3 - 1 = 10
    // characters, "Calculator".
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return name;
}

std::string keysTitle(const std::vector<Chord>& chords) {
    std::string text;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        if (i > 0) text += " → ";
        text += chords[i].displayName();
    }
    return text;
}

std::string scrollTitle(const Action::Scroll& scroll) {
    static constexpr std::array<std::string_view, 4> names{"Scroll up", "Scroll down",
                                                           "Scroll left", "Scroll right"};
    // The direction's value is the index, so the names must follow the order of its enumerators,
    // with one for each.
    std::string text(names[static_cast<std::size_t>(scroll.direction)]);
    if (scroll.notches > 1) text += " " + std::to_string(scroll.notches) + " notches";
    return text;
}

}  // namespace

std::string label(std::int64_t button) {
    switch (button) {
        case 0:
            return "Primary click";
        case 1:
            return "Secondary click";
        case 2:
            return "Middle click";
        default:
            // Unsigned so that no button number can overflow the count from one.
            if (button < 0) return "Button " + std::to_string(button + 1);
            return "Button " + std::to_string(static_cast<std::uint64_t>(button) + 1);
    }
}

std::string Action::title() const {
    return std::visit(Overloaded{
                          [](const Preset& preset) -> std::string {
                              for (const WindowShortcut& shortcut : WindowShortcut::all()) {
                                  if (shortcut.id == preset.name)
                                      return std::string(shortcut.title);
                              }
                              return preset.name;
                          },
                          [](const Open& open) { return openTitle(open.url); },
                          [](const Keys& keys) { return keysTitle(keys.chords); },
                          [](const Native&) { return std::string("Original"); },
                          [](const Disabled&) { return std::string("Disabled"); },
                          [](const Click& click) {
                              // "Middle click" reads as an action; "Button 4" needs a verb.
                              if (click.button <= 2) return label(click.button);
                              return "Click " + label(click.button);
                          },
                          [](const Scroll& scroll) { return scrollTitle(scroll); },
                      },
                      value);
}

std::string Action::mappingTitle() const {
    if (const auto* preset = as<Preset>()) {
        // The call to vostrel::title is qualified because Action::title hides the free function
        // inside this member.
        if (auto direction = spaceDirection(preset->name))
            return std::string(vostrel::title(*direction));
    }
    return title();
}

std::string Chord::displayName() const {
    for (const WindowShortcut& shortcut : WindowShortcut::all()) {
        // Dereferenced without a test, so every window shortcut's id must be a preset name.
        const PresetEntry entry = *vostrel::preset(shortcut.id);
        // Both must match exactly: with one more modifier flag the chord shows its stored name.
        if (entry.code == code && entry.flags == flags) return std::string(shortcut.title);
    }
    return name;
}

}  // namespace vostrel
