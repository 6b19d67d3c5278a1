#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/event_sink.hpp"
#include "platform/x11/ewmh.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// Synthetic input on X11: key events through XTest (a key code is the evdev code of the key in
// the same place plus 8), media keys as the XF86Audio keys, presets as the desktop's own
// equivalents, and desktop switches as EWMH requests. Main thread only.
class X11EventSink final : public EventSink {
public:
    // Null with error set when the display cannot be reached or lacks XTest.
    [[nodiscard]] static std::unique_ptr<X11EventSink> open(const std::string& display,
                                                            std::string& error);

    [[nodiscard]] std::uint64_t held() const override;
    [[nodiscard]] bool makes(std::uint16_t code) const override;
    [[nodiscard]] bool switchesSpaces() const override;
    void postChord(const std::vector<KeyEvent>& events,
                   const std::optional<std::string>& preset) override;
    void postSpaceEvent(const KeyEvent& event) override;
    bool postMedia(const MediaEvent& event) override;

    // The X key code of a key symbol in the current keyboard mapping, if any key has it.
    [[nodiscard]] std::optional<std::uint8_t> keycode(std::uint32_t keysym) const;

private:
    explicit X11EventSink(std::unique_ptr<Display> display);
    void key(std::uint8_t keycode, bool down) const;
    // Presses the modifiers of flags not already held around one key.
    void combo(std::uint64_t flags, int evdev) const;

    std::unique_ptr<Display> display_;
    Ewmh ewmh_;
};

}  // namespace vostrel::x11
