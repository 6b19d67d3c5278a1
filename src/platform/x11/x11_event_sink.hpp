#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_sink.hpp"
#include "platform/x11/ewmh.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// A key the sink released before a chord because it held a modifier the chord must not carry.
struct LiftedKey {
    std::uint8_t keycode = 0;
    std::uint64_t flag = 0;
    // Held on one of the user's keyboards; otherwise only through XTest, by another client.
    bool keyboard = false;

    bool operator==(const LiftedKey&) const = default;
};

// Whether a lifted key is pressed again after the chord, given whether the server has it down
// now and whether one of the user's keyboards does. Not when it is down already, nor when the
// user let go of it meanwhile; a key held only through XTest cannot be watched (the lift
// released it there too) and is pressed again.
[[nodiscard]] bool pressesBack(const LiftedKey& key, bool down, bool keyboardHolds);

// Synthetic input on X11: key events through XTest (a key code is the evdev code of the key in
// the same place plus 8), media keys as the XF86Audio keys, presets as the desktop's own
// equivalents, and desktop switches as EWMH requests. One thread at a time: its own connection
// and the state it follows are not shared.
class X11EventSink final : public EventSink {
public:
    // Null with error set when the display cannot be reached or lacks XTest.
    [[nodiscard]] static std::unique_ptr<X11EventSink> open(const std::string& display,
                                                            std::string& error);

    [[nodiscard]] std::uint64_t held() const override;
    [[nodiscard]] bool makes(std::uint16_t code) const override;
    [[nodiscard]] bool switchesSpaces() const override;
    void postChord(const std::vector<KeyEvent>& events) override;
    void postPreset(std::string_view name, const PresetEquivalent& equivalent) override;
    void switchDesktop(SpaceDirection direction) override;
    bool postMedia(MediaKey key, bool down) override;
    // XTest button presses; the wheel is X buttons 4 to 7, a press and release a notch.
    bool postClick(std::int64_t button) override;
    bool postScroll(ScrollDirection direction, std::int64_t notches) override;

    // The X key code of a key symbol in the current keyboard mapping, if any key has it.
    [[nodiscard]] std::optional<std::uint8_t> keycode(std::uint32_t keysym) const;

private:
    explicit X11EventSink(std::unique_ptr<Display> display);
    // Which X key codes are down, 256 bits.
    using KeyState = std::array<std::uint8_t, 32>;

    void key(std::uint8_t keycode, bool down) const;
    void button(std::uint8_t detail) const;
    // Types one key with exactly the modifiers of flags: held ones outside them are lifted
    // around it, missing ones pressed around it.
    void combo(std::uint64_t flags, int evdev) const;
    // Releases every key that holds the modifier (both Shift keys, say) and remembers them.
    void lift(std::uint64_t flag, std::vector<LiftedKey>& lifted) const;
    // Presses back the keys lifted for the modifier that the user still holds.
    void restore(std::uint64_t flag, std::vector<LiftedKey>& lifted) const;
    // A key pressed back for the user's keyboard stays down on XTest's own keyboard after
    // the user lets go of it, and XTest's next press of it would then be a repeat the server
    // ignores for a modifier: such keys are released on XTest's keyboard before each chord.
    void releaseRestored() const;
    [[nodiscard]] KeyState serverKeys() const;
    // The keys down on the user's keyboards: the slave keyboards of the core keyboard that
    // are not XTest devices.
    [[nodiscard]] KeyState keyboardKeys() const;
    // The key codes the modifier mapping gives the modifier of a flag.
    [[nodiscard]] std::vector<std::uint8_t> modifierKeycodes(std::uint64_t flag) const;

    std::unique_ptr<Display> display_;
    Ewmh ewmh_;
    xcb_atom_t xtestDevice_;
    // Takes the state notifications read so far.
    void follow() const;
    // Takes the server's answer about the state: to the question pending, or to a new one.
    void settle() const;
    // Asks with the keys just queued, to be answered when the next chord needs the state: the
    // thread that sends a chord, the tap's for a lone click, never waits for the server.
    void ask() const;
    // Keys pressed back through XTest for the user's keyboards.
    mutable std::vector<std::uint8_t> restored_;
    // The held modifiers as XKB last told this connection, in its core-protocol mask; followed
    // from state notifications so that a chord needs no round trip to learn them.
    mutable std::optional<std::uint8_t> mods_;
    // Keys of ours went out since the last answer: notifications of them may still come.
    mutable bool unsettled_ = false;
    // The sequence number of the question about the state not yet answered.
    mutable std::optional<unsigned int> asked_;
    std::uint8_t xkbEvent_ = 0;
};

}  // namespace vostrel::x11
