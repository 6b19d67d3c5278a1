/*
 * Turns a key press into a chord that may be stored, or into nothing. An X press is first
 * translated to a macOS key code and flag bits, then takes the same path as a macOS one. That path
 * names the key, keeps the permitted modifier bits, puts their symbols before the name and lets
 * the chord's own validity rule decide.
 */
#include "model/chord_naming.hpp"

#include <algorithm>

#include "model/keycodes.hpp"
#include "model/text.hpp"

namespace vostrel {
namespace {

// Keys such as Enter or Escape report a control character as their text; that names nothing.
bool typesSomething(std::string_view text) {
    return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
        // Without the cast, bytes of non-ASCII UTF-8 text would be negative where char is signed
        // and so compare below 0x20.
        auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

}  // namespace

std::string modifierPrefix(std::uint64_t flags) {
    std::string prefix;
    for (const auto& modifier : Chord::mods) {
        if (flags & modifier.flag) prefix += modifier.symbol;
    }
    return prefix;
}

std::string keyName(std::uint16_t code, std::optional<std::string_view> text) {
    // The fixed names go before the text, so the space bar becomes "Space" and not a blank.
    if (auto number = Chord::functionNumber(code)) return "F" + std::to_string(*number);
    if (auto special = Chord::specialName(code)) return std::string(*special);
    if (!text || !typesSomething(*text)) return {};
    return upperCase(*text);
}

std::optional<Chord> chordFromKeyEvent(std::uint16_t code, std::uint64_t flags,
                                       std::optional<std::string_view> text) {
    std::string key = keyName(code, text);
    if (key.empty()) return std::nullopt;
    const std::uint64_t kept = flags & Chord::mask;
    // Flags 0x130000 on a key typing "a" keep 0x120000, as caps lock falls outside the mask, and
    // the name becomes "⇧⌘A".
    Chord chord{code, kept, modifierPrefix(kept) + key};
    if (!chord.valid()) return std::nullopt;
    return chord;
}

std::optional<Chord> chordFromXKeyEvent(std::uint32_t xKeyCode, std::uint32_t xState,
                                        std::optional<std::string_view> text) {
    // The lower bound keeps the evdev code below from going negative.
    if (xKeyCode < static_cast<std::uint32_t>(xKeyCodeOffset) || xKeyCode > 0xFFFF)
        return std::nullopt;
    auto code = macFromEvdev(static_cast<int>(xKeyCode) - xKeyCodeOffset);
    if (!code) return std::nullopt;
    return chordFromKeyEvent(*code, flagsFromXState(xState), text);
}

}  // namespace vostrel
