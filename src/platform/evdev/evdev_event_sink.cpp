/*
 * Turns chords, presets, media keys, clicks and wheel notches into evdev events and writes them to
 * two uinput devices. The keyboard is required and is made first; without the pointer, clicks and
 * scrolling report false while the keys go on working. Key output is gathered in a Reports and
 * written in one call. Presets and desktop switches go through combo, which asks held for the
 * modifiers already down and presses only the others, whereas postChord forwards the key events it
 * is given.
 */
#include "platform/evdev/evdev_event_sink.hpp"

#include <libevdev/libevdev.h>

#include <array>

#include "model/chord.hpp"
#include "model/keycodes.hpp"
#include "platform/evdev/buttons.hpp"
#include "platform/evdev/uinput.hpp"

namespace vostrel::evdev {
namespace {

// Pairs a Chord flag with the left-hand key that stands for it; combo walks the table forwards to
// press and backwards to release.
struct ModifierKey {
    std::uint64_t flag;
    int code;
};

// Pressed in this order and released in reverse, as the executor does.
constexpr std::array<ModifierKey, 4> modifierKeys = {{
    {Chord::control, KEY_LEFTCTRL},
    {Chord::option, KEY_LEFTALT},
    {Chord::shift, KEY_LEFTSHIFT},
    {Chord::command, KEY_LEFTMETA},
}};

// The media keys that open enables on the keyboard. One left out here would have no effect in
// postMedia, since the kernel drops codes a device has not declared.
constexpr std::array<MediaKey, 6> allMedia = {MediaKey::soundUp, MediaKey::soundDown,
                                              MediaKey::mute,    MediaKey::play,
                                              MediaKey::next,    MediaKey::previous};

// The desktops' own shortcuts for what X11 asks the window manager for: GNOME, KDE Plasma,
// Cinnamon and Xfce agree on these.
constexpr KeyCombo showDesktop{Chord::command, KEY_D};
constexpr KeyCombo minimize{Chord::command, KEY_H};
constexpr KeyCombo fullscreen{0, KEY_F11};
constexpr std::uint64_t desktopSwitch = Chord::control | Chord::option;

// Every mouse button code the system numbering reaches, so that any click action can be made.
constexpr int firstButton = BTN_MOUSE, lastButton = BTN_JOYSTICK - 1;
constexpr std::int32_t hiResNotch = 120;

// A pointer libinput and udev take for a mouse: it needs relative motion to be one.
std::unique_ptr<Uinput> makePointer(InputAccess& access) {
    libevdev* description = libevdev_new();
    libevdev_set_name(description, std::string(pointerName).c_str());
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_enable_event_type(description, EV_KEY);
    for (int code = firstButton; code <= lastButton; ++code)
        libevdev_enable_event_code(description, EV_KEY, static_cast<unsigned>(code), nullptr);
    libevdev_enable_event_type(description, EV_REL);
    for (const int code : {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES,
                           REL_HWHEEL_HI_RES})
        libevdev_enable_event_code(description, EV_REL, static_cast<unsigned>(code), nullptr);
    auto pointer = Uinput::create(access.openUinput(), description, pointerPhys);
    // The description stays owned by this function and is freed whether or not the device could be
    // made.
    libevdev_free(description);
    return pointer;
}

}  // namespace

std::vector<input_event> clickEvents(std::uint16_t code) {
    // The first SYN_REPORT separates press from release; in a single report a reader could see the
    // button unchanged and miss the click.
    return {inputEvent(EV_KEY, code, 1), inputEvent(EV_SYN, SYN_REPORT, 0),
            inputEvent(EV_KEY, code, 0), inputEvent(EV_SYN, SYN_REPORT, 0)};
}

// Zero or negative notches give an empty list.
std::vector<input_event> scrollEvents(ScrollDirection direction, std::int64_t notches) {
    const bool vertical = direction == ScrollDirection::up || direction == ScrollDirection::down;
    const std::int32_t sign =
        direction == ScrollDirection::up || direction == ScrollDirection::right ? 1 : -1;
    const std::uint16_t classic = vertical ? REL_WHEEL : REL_HWHEEL;
    const std::uint16_t fine = vertical ? REL_WHEEL_HI_RES : REL_HWHEEL_HI_RES;
    std::vector<input_event> events;
    // Two notches down make six events: REL_WHEEL -1, REL_WHEEL_HI_RES -120 and a SYN_REPORT, then
    // the same three again.
    for (std::int64_t notch = 0; notch < notches; ++notch) {
        events.push_back(inputEvent(EV_REL, classic, sign));
        events.push_back(inputEvent(EV_REL, fine, sign * hiResNotch));
        events.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));
    }
    return events;
}

int mediaKeyCode(MediaKey key) {
    switch (key) {
        case MediaKey::soundUp:
            return KEY_VOLUMEUP;
        case MediaKey::soundDown:
            return KEY_VOLUMEDOWN;
        case MediaKey::mute:
            return KEY_MUTE;
        case MediaKey::play:
            return KEY_PLAYPAUSE;
        case MediaKey::next:
            return KEY_NEXTSONG;
        case MediaKey::previous:
            return KEY_PREVIOUSSONG;
    }
    // A value none of the cases covers ends here; KEY_RESERVED is 0, which open does not enable.
    return KEY_RESERVED;
}

std::unique_ptr<EvdevEventSink> EvdevEventSink::open(std::string& error, InputAccess& access) {
    libevdev* description = libevdev_new();
    libevdev_set_name(description, std::string(keyboardName).c_str());
    libevdev_set_id_bustype(description, BUS_VIRTUAL);
    libevdev_enable_event_type(description, EV_KEY);
    // Skips codes of zero or below. Enabling a code twice does no harm, so the tables below may
    // overlap.
    auto enable = [&](int code) {
        if (code > 0) libevdev_enable_event_code(description, EV_KEY, code, nullptr);
    };
    // A uinput device's keys are fixed when it is created, so each table a later post draws from
    // is walked now. A shortcut added to this sink needs its key enabled here too, or its events
    // vanish in the kernel.
    for (const auto& position : keyPositions()) enable(position.evdev);
    for (const auto& modifier : modifierKeys) enable(modifier.code);
    for (const auto media : allMedia) enable(mediaKeyCode(media));
    // Equivalents that are a WindowCommand carry no key; the shortcuts postPreset uses for them
    // are enabled just after.
    for (const auto& [name, equivalent] : presets_detail::equivalents)
        if (const auto* keys = std::get_if<KeyCombo>(&equivalent)) enable(keys->evdev);
    for (const auto& keys : {showDesktop, minimize, fullscreen}) enable(keys.evdev);
    for (const int arrow : {KEY_LEFT, KEY_RIGHT}) enable(arrow);
    auto keyboard = Uinput::create(access.openUinput(), description, keyboardPhys);
    libevdev_free(description);
    if (!keyboard) {
        error = "Vostrel Mouse can’t write to /dev/uinput.";
        return nullptr;
    }
    // Made with the keyboard: the compositor takes a while to open a new device, and a click
    // on it before then is lost. Without it the keyboard still serves.
    return std::unique_ptr<EvdevEventSink>(
        new EvdevEventSink(access, std::move(keyboard), makePointer(access)));
}

EvdevEventSink::EvdevEventSink(InputAccess& access, std::unique_ptr<Uinput> keyboard,
                               std::unique_ptr<Uinput> pointer)
    : access_(access), keyboard_(std::move(keyboard)), pointer_(std::move(pointer)) {}

EvdevEventSink::~EvdevEventSink() = default;

std::string EvdevEventSink::devnode() const {
    // keyboard_ needs no null test, because open returns before constructing the sink when the
    // keyboard could not be made.
    const char* node = keyboard_->devnode();
    return node ? node : "";
}

std::string EvdevEventSink::pointerDevnode() const {
    const char* node = pointer_ ? pointer_->devnode() : nullptr;
    return node ? node : "";
}

std::uint64_t EvdevEventSink::held() const {
    // The access is consulted only when HeldNow has no answer, and follow comes before the
    // modifiers are read.
    if (auto now = HeldNow::flags()) return *now;
    access_.follow();
    return access_.heldModifiers();
}

bool EvdevEventSink::makes(std::uint16_t code) const {
    // Uses the same lookup as postChord, so a code refused here is one that postChord would leave
    // out.
    return evdevFromMac(code).has_value();
}

// Closing each key event with its own report lets a modifier register as down before the key it
// modifies arrives.
void EvdevEventSink::Reports::key(int code, bool down) {
    events.push_back(inputEvent(EV_KEY, static_cast<std::uint16_t>(code), down ? 1 : 0));
    events.push_back(inputEvent(EV_SYN, SYN_REPORT, 0));
}

void EvdevEventSink::combo(std::uint64_t flags, int code) const {
    // Worked out once, so that exactly the modifiers pressed here are released again, even if the
    // user's keys change meanwhile. With control and option wanted and control already held, only
    // KEY_LEFTALT goes down before the key and up after it.
    const std::uint64_t pressing = flags & ~held();
    Reports reports;
    for (const auto& modifier : modifierKeys)
        if (pressing & modifier.flag) reports.key(modifier.code, true);
    reports.key(code, true);
    reports.key(code, false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        if (pressing & it->flag) reports.key(it->code, false);
    keyboard_->write(reports.events);
}

void EvdevEventSink::postChord(const std::vector<KeyEvent>& events) {
    Reports reports;
    for (const auto& event : events) {
        // The user's keys are on other devices: this keyboard cannot lift them.
        if (event.role != KeyEvent::Role::key) continue;
        // A code without an evdev key is left out on press and release alike, so it cannot leave a
        // key stuck down; the other events are still sent.
        if (auto code = evdevFromMac(event.code)) reports.key(*code, event.down);
    }
    keyboard_->write(reports.events);
}

void EvdevEventSink::postPreset(std::string_view, const PresetEquivalent& equivalent) {
    if (const auto* keys = std::get_if<KeyCombo>(&equivalent)) {
        combo(keys->flags, keys->evdev);
        return;
    }
    // std::get throws for an alternative other than WindowCommand, so a new kind of equivalent
    // needs its own branch above.
    switch (std::get<WindowCommand>(equivalent)) {
        case WindowCommand::showDesktop:
            combo(showDesktop.flags, showDesktop.evdev);
            return;
        case WindowCommand::minimize:
            combo(minimize.flags, minimize.evdev);
            return;
        case WindowCommand::fullscreen:
            combo(fullscreen.flags, fullscreen.evdev);
            return;
    }
}

void EvdevEventSink::switchDesktop(SpaceDirection direction) {
    combo(desktopSwitch, direction == SpaceDirection::left ? KEY_LEFT : KEY_RIGHT);
}

// Sends a single edge: the key stays down until the caller calls again with down false.
bool EvdevEventSink::postMedia(MediaKey media, bool down) {
    Reports reports;
    reports.key(mediaKeyCode(media), down);
    keyboard_->write(reports.events);
    return true;
}

bool EvdevEventSink::postClick(std::int64_t button) {
    // Numbers 0 to 15 have a code, the same range makePointer enables; 3, for example, becomes
    // BTN_SIDE. Other numbers return false with nothing written.
    const auto code = buttonCode(button);
    if (!pointer_ || !code) return false;
    pointer_->write(clickEvents(*code));
    return true;
}

bool EvdevEventSink::postScroll(ScrollDirection direction, std::int64_t notches) {
    if (!pointer_) return false;
    pointer_->write(scrollEvents(direction, notches));
    return true;
}

}  // namespace vostrel::evdev
