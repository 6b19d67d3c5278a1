#include "platform/x11/x11_event_sink.hpp"

#include <xcb/xtest.h>

#include <linux/input-event-codes.h>

#include <array>

#include "model/chord.hpp"
#include "model/keycodes.hpp"
#include "platform/x11/preset_equivalents.hpp"
#include "platform/x11/xkb.hpp"

namespace vostrel::x11 {
namespace {

constexpr std::uint64_t modifierMask =
    Chord::control | Chord::option | Chord::shift | Chord::command;

// Pressed in this order and released in reverse, as the executor does.
constexpr std::array<std::pair<std::uint64_t, int>, 4> modifierKeys = {{
    {Chord::control, KEY_LEFTCTRL},
    {Chord::option, KEY_LEFTALT},
    {Chord::shift, KEY_LEFTSHIFT},
    {Chord::command, KEY_LEFTMETA},
}};

// Auxiliary media key types and their XF86 key symbols.
constexpr std::array<std::pair<std::uint16_t, std::uint32_t>, 6> mediaKeys = {{
    {0, 0x1008FF13},   // XF86AudioRaiseVolume
    {1, 0x1008FF11},   // XF86AudioLowerVolume
    {7, 0x1008FF12},   // XF86AudioMute
    {16, 0x1008FF14},  // XF86AudioPlay
    {17, 0x1008FF17},  // XF86AudioNext
    {18, 0x1008FF16},  // XF86AudioPrev
}};

std::optional<std::uint8_t> xKeycode(int evdev) {
    const int code = evdev + xKeyCodeOffset;
    if (evdev <= 0 || code > 255) return std::nullopt;
    return static_cast<std::uint8_t>(code);
}

}  // namespace

std::unique_ptr<X11EventSink> X11EventSink::open(const std::string& name, std::string& error) {
    auto display = Display::open(name, error);
    if (!display) return nullptr;
    const auto* xtest = xcb_get_extension_data(display->connection(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        error = "The X display has no XTest extension.";
        return nullptr;
    }
    const auto* xkb = xcb_get_extension_data(display->connection(), &xcb_xkb_id);
    if (xkb && xkb->present) {
        Reply<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
            display->connection(), xcb_xkb_use_extension(display->connection(), 1, 0), nullptr));
    }
    return std::unique_ptr<X11EventSink>(new X11EventSink(std::move(display)));
}

X11EventSink::X11EventSink(std::unique_ptr<Display> display)
    : display_(std::move(display)), ewmh_(*display_) {}

std::uint64_t X11EventSink::held() const {
    auto* c = display_->connection();
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (!state) return 0;
    // The modifiers whose keys are down, not the latched or locked ones.
    return flagsFromXState(state->baseMods) & modifierMask;
}

bool X11EventSink::makes(std::uint16_t code) const {
    auto evdev = evdevFromMac(code);
    return evdev && xKeycode(*evdev);
}

bool X11EventSink::switchesSpaces() const {
    return !display_->broken();
}

void X11EventSink::key(std::uint8_t keycode, bool down) const {
    xcb_test_fake_input(display_->connection(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

void X11EventSink::combo(std::uint64_t flags, int evdev) const {
    auto target = xKeycode(evdev);
    if (!target) return;
    // An XTest release of a modifier the user holds would clear it for the application.
    const std::uint64_t pressed = flags & ~held();
    for (const auto& [flag, modifier] : modifierKeys)
        if (pressed & flag) key(*xKeycode(modifier), true);
    key(*target, true);
    key(*target, false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        if (pressed & it->first) key(*xKeycode(it->second), false);
    display_->flush();
}

void X11EventSink::postChord(const std::vector<KeyEvent>& events,
                             const std::optional<std::string>& preset) {
    if (preset) {
        if (auto equivalent = presetEquivalent(*preset)) {
            if (const auto* keys = std::get_if<KeyCombo>(&*equivalent)) {
                combo(keys->flags, keys->evdev);
                return;
            }
            switch (std::get<WindowCommand>(*equivalent)) {
                case WindowCommand::showDesktop:
                    ewmh_.setShowingDesktop(!ewmh_.showingDesktop());
                    return;
                case WindowCommand::minimize:
                    if (auto window = ewmh_.activeWindow()) ewmh_.iconify(*window);
                    return;
                case WindowCommand::fullscreen:
                    if (auto window = ewmh_.activeWindow()) ewmh_.toggleFullscreen(*window);
                    return;
            }
        }
    }
    for (const auto& event : events) {
        auto evdev = evdevFromMac(event.code);
        if (!evdev) continue;
        if (auto code = xKeycode(*evdev)) key(*code, event.down);
    }
    display_->flush();
}

void X11EventSink::postSpaceEvent(const KeyEvent& event) {
    // The window manager switches desktops on request; the arrow's key-down is the request.
    if (!event.down) return;
    if (event.code == 123) (void)ewmh_.stepDesktop(-1);
    if (event.code == 124) (void)ewmh_.stepDesktop(+1);
}

bool X11EventSink::postMedia(const MediaEvent& event) {
    for (const auto& [type, keysym] : mediaKeys) {
        if (type != event.key) continue;
        auto code = keycode(keysym);
        if (!code) return false;
        key(*code, event.down);
        display_->flush();
        return true;
    }
    return false;
}

std::optional<std::uint8_t> X11EventSink::keycode(std::uint32_t keysym) const {
    auto* c = display_->connection();
    const auto* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
    Reply<xcb_get_keyboard_mapping_reply_t> reply(
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, first, count), nullptr));
    if (!reply) return std::nullopt;
    const auto* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
    const int per = reply->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == keysym) return static_cast<std::uint8_t>(first + k);
    return std::nullopt;
}

}  // namespace vostrel::x11
