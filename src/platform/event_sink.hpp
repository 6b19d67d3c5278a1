#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// One half of a media key press as the system describes it: `key` is the auxiliary key type
// (sound up 0, sound down 1, mute 7, play 16, next 17, previous 18).
struct MediaEvent {
    std::uint16_t key = 0;
    bool down = false;
    std::uint64_t modifiers = 0;  // 0xA00 down, 0xB00 up
    std::int64_t data1 = 0;       // key * 65536 + modifiers
    std::int64_t data2 = -1;
    double timestamp = 0;  // seconds on the scheduler's clock at creation

    bool operator==(const MediaEvent&) const = default;
};

// Where the executor's synthetic input goes. Main thread only; every call is synchronous.
class EventSink {
public:
    virtual ~EventSink() = default;

    // Modifier flags physically held on the keyboard now (control, option, shift, command).
    [[nodiscard]] virtual std::uint64_t held() const = 0;
    // Whether key events for this virtual key code can be made.
    [[nodiscard]] virtual bool makes(std::uint16_t code) const = 0;
    // Whether Space switches can be made at all (the shared Space-switch source exists).
    [[nodiscard]] virtual bool switchesSpaces() const = 0;

    // One chord as one burst, in this order, without pauses, at the session level. `preset`
    // names the catalogue entry when the chord is that preset's, so an adapter may perform the
    // desktop's own equivalent instead; without it the events are sent exactly as given.
    virtual void postChord(const std::vector<KeyEvent>& events,
                           const std::optional<std::string>& preset) = 0;
    // One event of a Space switch (arrow 123 left or 124 right, with control around it when
    // control is not held), at the hardware level. An adapter that switches desktops some
    // other way acts on the arrow's key-down and ignores the rest.
    virtual void postSpaceEvent(const KeyEvent& event) = 0;
    // One half of a media key press, at the hardware level. False when the event cannot be
    // made; the executor then skips it silently.
    virtual bool postMedia(const MediaEvent& event) = 0;
};

}  // namespace vostrel
