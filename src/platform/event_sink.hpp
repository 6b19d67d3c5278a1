#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/action.hpp"
#include "model/presets.hpp"
#include "platform/preset_equivalents.hpp"

namespace vostrel {

// One synthetic key event: a macOS virtual key code, down or up, and the modifier flags it
// carries (keyboard-event layout).
struct KeyEvent {
    // A chord arrives with exactly its own modifiers, so a modifier the user holds that is not
    // part of it is lifted before it (every key holding the modifier goes up) and restored
    // after it (those keys go down again, unless the user let go of them meanwhile). Lifts and
    // restores carry the modifier's key code.
    enum class Role { key, lift, restore };

    std::uint16_t code = 0;
    bool down = false;
    std::uint64_t flags = 0;
    Role role = Role::key;

    bool operator==(const KeyEvent&) const = default;
};

// The media keys, by the catalogue's key numbers.
enum class MediaKey : std::uint16_t {
    soundUp = 0,
    soundDown = 1,
    mute = 7,
    play = 16,
    next = 17,
    previous = 18,
};

// The media key of a catalogue key number, none for any other number.
[[nodiscard]] constexpr std::optional<MediaKey> mediaKey(std::uint16_t code) {
    switch (static_cast<MediaKey>(code)) {
        case MediaKey::soundUp:
        case MediaKey::soundDown:
        case MediaKey::mute:
        case MediaKey::play:
        case MediaKey::next:
        case MediaKey::previous:
            return static_cast<MediaKey>(code);
    }
    return std::nullopt;
}

using ScrollDirection = Action::Scroll::Direction;

// Where the executor's synthetic input goes, said as what is meant: a chord's key events, a
// preset's Linux equivalent, a desktop switch, a media key, a mouse click, wheel notches. Used by one thread at a time (the
// executor's, which is the main thread's or, for a lone click's chord, the tap thread's); every
// call is synchronous.
class EventSink {
public:
    virtual ~EventSink() = default;

    // Modifier flags physically held on the keyboard now (control, option, shift, command).
    [[nodiscard]] virtual std::uint64_t held() const = 0;
    // Whether key events for this virtual key code can be made.
    [[nodiscard]] virtual bool makes(std::uint16_t code) const = 0;
    // Whether desktops can be switched at all.
    [[nodiscard]] virtual bool switchesSpaces() const = 0;

    // One chord as one burst, in this order, without pauses, exactly as given.
    virtual void postChord(const std::vector<KeyEvent>& events) = 0;
    // The preset `name` performed as the desktop's own equivalent.
    virtual void postPreset(std::string_view name, const PresetEquivalent& equivalent) = 0;
    // Shows the previous or next desktop, without wrapping.
    virtual void switchDesktop(SpaceDirection direction) = 0;
    // One half of a media key press. False when the event cannot be made; the executor then
    // skips it silently.
    virtual bool postMedia(MediaKey key, bool down) = 0;
    // A press and release of a mouse button, by its system number (0 primary, 2 middle).
    // False when the back end cannot make that button.
    virtual bool postClick(std::int64_t button) = 0;
    // Notches of the wheel in one direction, each its own step as a turned wheel gives them.
    // False when they cannot be made.
    virtual bool postScroll(ScrollDirection direction, std::int64_t notches) = 0;
};

}  // namespace vostrel
