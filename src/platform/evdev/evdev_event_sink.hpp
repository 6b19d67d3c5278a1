#pragma once

#include <linux/input.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/evdev/input_access.hpp"
#include "platform/event_sink.hpp"

namespace vostrel::evdev {

class Uinput;

// Synthetic input through one virtual keyboard (uinput) with every key of the key-code table,
// the media keys and the keys of the presets' equivalents; one report per key event. Clicks
// and wheel notches go through a virtual pointer of its own, which the tap leaves alone as
// one of Vostrel's devices, so that nothing it does can come back as a press to remap. The
// compositor combines its modifiers with those of the user's keyboards, which it cannot
// release: a modifier the user holds stays in the chord, and one the chord needs that the
// user holds is not pressed again. Desktop commands are the desktops' common shortcuts.
// One thread at a time.
class EvdevEventSink final : public EventSink {
public:
    // Null with error set when /dev/uinput cannot be written. The keyboard is made and the
    // held modifiers read through `access`, which must outlive the sink.
    [[nodiscard]] static std::unique_ptr<EvdevEventSink> open(
        std::string& error, InputAccess& access = directAccess());
    ~EvdevEventSink() override;
    EvdevEventSink(const EvdevEventSink&) = delete;
    EvdevEventSink& operator=(const EvdevEventSink&) = delete;

    [[nodiscard]] std::uint64_t held() const override;
    [[nodiscard]] bool makes(std::uint16_t code) const override;
    [[nodiscard]] bool switchesSpaces() const override { return true; }
    void postChord(const std::vector<KeyEvent>& events) override;
    void postPreset(std::string_view name, const PresetEquivalent& equivalent) override;
    void switchDesktop(SpaceDirection direction) override;
    bool postMedia(MediaKey key, bool down) override;
    bool postClick(std::int64_t button) override;
    bool postScroll(ScrollDirection direction, std::int64_t notches) override;

    // The virtual keyboard's event node.
    [[nodiscard]] std::string devnode() const;
    // The virtual pointer's, empty when it could not be made.
    [[nodiscard]] std::string pointerDevnode() const;

private:
    EvdevEventSink(InputAccess& access, std::unique_ptr<Uinput> keyboard,
                   std::unique_ptr<Uinput> pointer);
    // Key events, each its own report, written at once.
    struct Reports {
        std::vector<input_event> events;
        void key(int code, bool down);
    };
    // One key with the chord's modifiers pressed around it where the user does not hold them.
    void combo(std::uint64_t flags, int code) const;

    InputAccess& access_;
    std::unique_ptr<Uinput> keyboard_;
    std::unique_ptr<Uinput> pointer_;  // null when uinput refused it
};

// The evdev key of a media key.
[[nodiscard]] int mediaKeyCode(MediaKey key);

// What the virtual pointer writes for a click of a button code: the press and the release,
// each its own report.
[[nodiscard]] std::vector<input_event> clickEvents(std::uint16_t code);
// And for wheel notches: one report a notch, with the classic step and the high-resolution
// one (120 a notch), as a wheel with both gives them; up and right are positive.
[[nodiscard]] std::vector<input_event> scrollEvents(ScrollDirection direction,
                                                    std::int64_t notches);

}  // namespace vostrel::evdev
