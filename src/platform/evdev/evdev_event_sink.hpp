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
// the media keys and the keys of the presets' equivalents; one report per key event. The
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

    // The virtual keyboard's event node.
    [[nodiscard]] std::string devnode() const;

private:
    EvdevEventSink(InputAccess& access, std::unique_ptr<Uinput> keyboard);
    // Key events, each its own report, written at once.
    struct Reports {
        std::vector<input_event> events;
        void key(int code, bool down);
    };
    // One key with the chord's modifiers pressed around it where the user does not hold them.
    void combo(std::uint64_t flags, int code) const;

    InputAccess& access_;
    std::unique_ptr<Uinput> keyboard_;
};

// The evdev key of a media key.
[[nodiscard]] int mediaKeyCode(MediaKey key);

}  // namespace vostrel::evdev
