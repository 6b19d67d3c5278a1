/*
 * Plays keys, clicks, wheel notches and window commands into an X display, the input through XTest
 * and the window commands through ewmh_. Modifiers the user holds but a shortcut must not have are
 * lifted first and afterwards pressed back if they are still held. To know them without waiting,
 * mods_ follows XKB's notices, and each shortcut ends by sending a state request whose answer the
 * next call to held collects. Keys pressed back are remembered in restored_, which the next
 * shortcut goes through before anything else. Requests on the one connection are handled in order,
 * so the order of the calls is the order of the events.
 */
#include "platform/x11/x11_event_sink.hpp"

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>

#include "model/chord.hpp"
#include "model/keycodes.hpp"
#include "platform/x11/button_mapping.hpp"
#include "platform/x11/xkb.hpp"

namespace vostrel::x11 {
namespace {

// Keeps held to the four modifiers this sink can lift and press.
constexpr std::uint64_t modifierMask =
    Chord::control | Chord::option | Chord::shift | Chord::command;

// evdev is the one key pressed to make the modifier, while index leads to whatever keys the server
// counts as that modifier, which are the ones to lift.
struct ModifierKey {
    std::uint64_t flag;
    int evdev;
    int index;  // of the X modifier in the modifier mapping
};

// Pressed in this order and released in reverse, as the executor does.
constexpr std::array<ModifierKey, 4> modifierKeys = {{
    {Chord::control, KEY_LEFTCTRL, XCB_MAP_INDEX_CONTROL},
    {Chord::option, KEY_LEFTALT, XCB_MAP_INDEX_1},
    {Chord::shift, KEY_LEFTSHIFT, XCB_MAP_INDEX_SHIFT},
    {Chord::command, KEY_LEFTMETA, XCB_MAP_INDEX_4},
}};

// The media keys' XF86 key symbols.
constexpr std::array<std::pair<MediaKey, std::uint32_t>, 6> mediaKeys = {{
    {MediaKey::soundUp, 0x1008FF13},    // XF86AudioRaiseVolume
    {MediaKey::soundDown, 0x1008FF11},  // XF86AudioLowerVolume
    {MediaKey::mute, 0x1008FF12},       // XF86AudioMute
    {MediaKey::play, 0x1008FF14},       // XF86AudioPlay
    {MediaKey::next, 0x1008FF17},       // XF86AudioNext
    {MediaKey::previous, 0x1008FF16},   // XF86AudioPrev
}};

// X keycodes end at 255, so an evdev code that passes it once the offset is added cannot be sent.
// Zero and negative codes name no key.
std::optional<std::uint8_t> xKeycode(int evdev) {
    const int code = evdev + xKeyCodeOffset;
    if (evdev <= 0 || code > 255) return std::nullopt;
    return static_cast<std::uint8_t>(code);
}

// The modifier whose key the virtual key code is, if any.
std::uint64_t modifierFlag(std::uint16_t mac) {
    // A code without an evdev key compares unequal to each entry and gives 0. With flag 0 lift and
    // restore find no keys and do nothing.
    const auto evdev = evdevFromMac(mac);
    for (const auto& modifier : modifierKeys)
        if (evdev == modifier.evdev) return modifier.flag;
    return 0;
}

// One bit for each keycode, lowest bit first: keycode 37 is bit 5 of byte 4.
bool isDown(const std::array<std::uint8_t, 32>& keys, std::uint8_t code) {
    return (keys[code / 8] >> (code % 8) & 1) != 0;
}

}  // namespace

// A key already down is left alone. One a keyboard held when it was lifted goes back only if a
// keyboard still holds it, or it would stay down after the user let go. One held by other means
// has no keyboard to ask, so it goes back.
bool pressesBack(const LiftedKey& key, bool down, bool keyboardHolds) {
    return !down && (!key.keyboard || keyboardHolds);
}

// Only a display that cannot be opened or lacks XTest makes this fail, with the reason in error.
std::unique_ptr<X11EventSink> X11EventSink::open(const std::string& name, std::string& error) {
    auto display = Display::open(name, error);
    if (!display) return nullptr;
    const auto* xtest = xcb_get_extension_data(display->connection(), &xcb_test_id);
    if (!xtest || !xtest->present) {
        error = "The X display has no XTest extension.";
        return nullptr;
    }
    const auto* xkb = xcb_get_extension_data(display->connection(), &xcb_xkb_id);
    // Stays 0 unless XKB is there, agrees to the version and accepts the selection. held then asks
    // the server each time in place of relying on notices.
    std::uint8_t xkbEvent = 0;
    if (xkb && xkb->present) {
        auto* c = display->connection();
        Reply<xcb_xkb_use_extension_reply_t> use(
            xcb_xkb_use_extension_reply(c, xcb_xkb_use_extension(c, 1, 0), nullptr));
        Reply<xcb_generic_error_t> refused(xcb_request_check(c, selectModifierNotify(c)));
        if (use && use->supported && !refused) xkbEvent = xkb->first_event;
    }
    // XInput 2 wants a client to announce its version before its other requests. The exchange
    // itself is what counts, so the reply is not looked at.
    const auto* input = xcb_get_extension_data(display->connection(), &xcb_input_id);
    if (input && input->present) {
        // The user's keyboards are found through XInput 2.
        Reply<xcb_input_xi_query_version_reply_t> version(xcb_input_xi_query_version_reply(
            display->connection(), xcb_input_xi_query_version(display->connection(), 2, 2),
            nullptr));
    }
    auto sink = std::unique_ptr<X11EventSink>(new X11EventSink(std::move(display)));
    sink->xkbEvent_ = xkbEvent;
    return sink;
}

// ewmh_ and xtestDevice_ are made from display_, and members are initialised in the order of their
// declaration, so display_ has to be declared before them.
X11EventSink::X11EventSink(std::unique_ptr<Display> display)
    : display_(std::move(display)),
      ewmh_(*display_),
      xtestDevice_(display_->atom("XTEST Device")) {}

// Returns the modifiers as Chord flags, from the cached mods_ where that can be relied on and
// otherwise after a wait for the server. Gives 0 when the server does not answer.
std::uint64_t X11EventSink::held() const {
    // The answer asked for with our last keys first, then what the server has said since; it
    // tells of a key before the button press behind it.
    if (asked_) settle();
    follow();
    // Without notices settle leaves unsettled_ set, so an answer from the last chord, old by now,
    // is followed here by a fresh question.
    if (!mods_ || unsettled_) settle();
    // The modifiers whose keys are down, not the latched or locked ones.
    return mods_ ? flagsFromXState(*mods_) & modifierMask : 0;
}

// Empties the connection's event queue without waiting; the last state notice wins. Other events
// are thrown away, so nothing else can look for events on this connection.
void X11EventSink::follow() const {
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_event(display_->connection())}) {
        if (xkbEvent_ == 0 || event->response_type != xkbEvent_) continue;
        const auto& notify = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(*event);
        if (notify.xkbType == XCB_XKB_STATE_NOTIFY) mods_ = notify.baseMods;
    }
}

// Sends the question without waiting or flushing. An earlier one still open is given up first, or
// its reply would stay in xcb with nobody to take it.
void X11EventSink::ask() const {
    auto* c = display_->connection();
    if (asked_) xcb_discard_reply(c, *asked_);
    asked_ = xcb_xkb_get_state(c, XCB_XKB_ID_USE_CORE_KBD).sequence;
}

void X11EventSink::settle() const {
    // Asked once our own keys have gone through, so that the notifications they caused are
    // all older than the answer.
    auto* c = display_->connection();
    // An answer already on its way is used; otherwise the question goes out now and the next call
    // waits for it.
    if (!asked_) ask();
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c, xcb_xkb_get_state_cookie_t{*asked_}, nullptr));
    if (state) mods_ = state->baseMods;
    // Read after the answer: those older than it end in the state it gives, and those newer,
    // such as a key the user pressed since our chord, come last.
    follow();
    // A reply can be taken once, so the sequence number is of no further use.
    asked_.reset();
    unsettled_ = false;
    if (!state) {
        // An unknown state is kept as unknown rather than as the old value, so that the next call
        // to held asks again.
        mods_.reset();
        return;
    }
    // Without notifications the answer holds only now: ask again next time.
    if (xkbEvent_ == 0) unsettled_ = true;
}

// Tells whether the key has an X keycode at all, not what the current layout puts on it.
bool X11EventSink::makes(std::uint16_t code) const {
    auto evdev = evdevFromMac(code);
    return evdev && xKeycode(*evdev);
}

bool X11EventSink::switchesSpaces() const {
    return !display_->broken();
}

// Queues one key event and marks the cached modifiers as doubtful, since the key may be one of
// them. Nothing is flushed here: the callers do that once their whole sequence is queued.
void X11EventSink::key(std::uint8_t keycode, bool down) const {
    unsettled_ = true;
    xcb_test_fake_input(display_->connection(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode,
                        XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// The keys as the server sees them, our own XTest presses included. Without an answer no key
// counts as down, and lift then releases nothing.
X11EventSink::KeyState X11EventSink::serverKeys() const {
    auto* c = display_->connection();
    KeyState keys{};
    Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
    if (keymap) std::copy(std::begin(keymap->keys), std::end(keymap->keys), keys.begin());
    return keys;
}

// The keys held on the user's own keyboards, leaving out what XTest presses. It goes from this
// client's pointer to the master keyboard, from there to the keyboards attached to it, and joins
// their key states. A keyboard that does not answer is passed over.
X11EventSink::KeyState X11EventSink::keyboardKeys() const {
    auto* c = display_->connection();
    KeyState keys{};
    Reply<xcb_input_xi_get_client_pointer_reply_t> pointer(xcb_input_xi_get_client_pointer_reply(
        c, xcb_input_xi_get_client_pointer(c, XCB_NONE), nullptr));
    Reply<xcb_input_xi_query_device_reply_t> devices(xcb_input_xi_query_device_reply(
        c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr));
    if (!pointer || !devices) return keys;
    // The core keyboard is the master keyboard paired with this client's pointer.
    std::uint16_t master = 0;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem;
         xcb_input_xi_device_info_next(&it))
        if (it.data->deviceid == pointer->deviceid) master = it.data->attachment;
    for (auto it = xcb_input_xi_query_device_infos_iterator(devices.get()); it.rem;
         xcb_input_xi_device_info_next(&it)) {
        const auto* device = it.data;
        // The state request further down takes the device number in one byte, so higher numbers
        // cannot be asked about.
        if (device->type != XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD || device->attachment != master ||
            device->deviceid > 0xFF)
            continue;
        Reply<xcb_input_xi_get_property_reply_t> xtest(xcb_input_xi_get_property_reply(
            c,
            xcb_input_xi_get_property(c, device->deviceid, 0, xtestDevice_,
                                      XCB_GET_PROPERTY_TYPE_ANY, 0, 1),
            nullptr));
        // Type none means the device lacks the property, which marks the XTest devices. One that
        // has it is skipped, or our own presses would pass for the user's.
        if (!xtest || xtest->type != XCB_ATOM_NONE) continue;
        Reply<xcb_input_query_device_state_reply_t> state(xcb_input_query_device_state_reply(
            c, xcb_input_query_device_state(c, static_cast<std::uint8_t>(device->deviceid)),
            nullptr));
        if (!state) continue;
        for (auto cls = xcb_input_query_device_state_classes_iterator(state.get()); cls.rem;
             xcb_input_input_state_next(&cls)) {
            if (cls.data->class_id != XCB_INPUT_INPUT_CLASS_KEY) continue;
            const auto* down = reinterpret_cast<const xcb_input_key_state_t*>(cls.data);
            // Joined with or, so a key is down if at least one of the keyboards holds it.
            for (std::size_t i = 0; i < keys.size(); ++i) keys[i] |= down->keys[i];
        }
    }
    return keys;
}

// The mapping is a table with one row of `per` keycodes for each modifier. With 4 to a row,
// Control, at index 2, has entries 8 to 11. Zeros are unused places, and a row may hold both the
// left and the right key.
std::vector<std::uint8_t> X11EventSink::modifierKeycodes(std::uint64_t flag) const {
    auto* c = display_->connection();
    std::vector<std::uint8_t> codes;
    Reply<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    if (!mapping) return codes;
    const int per = mapping->keycodes_per_modifier;
    const auto* all = xcb_get_modifier_mapping_keycodes(mapping.get());
    for (const auto& modifier : modifierKeys) {
        if (modifier.flag != flag) continue;
        for (int i = 0; i < per; ++i)
            if (const auto code = all[modifier.index * per + i]) codes.push_back(code);
    }
    return codes;
}

// Releases those keys of one modifier that are down and notes for each whether a keyboard held it,
// which is what pressesBack later needs.
void X11EventSink::lift(std::uint64_t flag, std::vector<LiftedKey>& lifted) const {
    const auto server = serverKeys();
    const auto keyboards = keyboardKeys();
    for (const auto code : modifierKeycodes(flag)) {
        if (!isDown(server, code)) continue;
        key(code, false);
        lifted.push_back({code, flag, isDown(keyboards, code)});
    }
}

void X11EventSink::restore(std::uint64_t flag, std::vector<LiftedKey>& lifted) const {
    // Asked after the chord's events, so the answers describe the state they left.
    const auto server = serverKeys();
    // Compared with the note made in lift, this shows whether the user let go of the key while the
    // chord was played.
    const auto keyboards = keyboardKeys();
    std::vector<std::uint8_t> pressed;
    for (auto it = lifted.rbegin(); it != lifted.rend(); ++it) {
        if (it->flag != flag) continue;
        if (!pressesBack(*it, isDown(server, it->keycode), isDown(keyboards, it->keycode)))
            continue;
        key(it->keycode, true);
        if (it->keyboard) pressed.push_back(it->keycode);
    }
    // Entries not pressed back are dropped too: their keys were let go of or are down already, and
    // a second restore of this flag finds nothing.
    std::erase_if(lifted, [flag](const LiftedKey& key) { return key.flag == flag; });
    if (pressed.empty()) return;
    // A key let go of between the question and the press would stay down for nobody: asked
    // again after the press, it goes up again.
    const auto after = keyboardKeys();
    // A key still held goes into restored_, once at most, because our press of it has had no
    // release yet.
    for (const auto code : pressed) {
        if (!isDown(after, code))
            key(code, false);
        else if (std::find(restored_.begin(), restored_.end(), code) == restored_.end())
            restored_.push_back(code);
    }
}

// Sends the release that is still owed for keys restore pressed, once the server shows them up. A
// key still down stays in the list for the next shortcut.
void X11EventSink::releaseRestored() const {
    if (restored_.empty()) return;
    const auto server = serverKeys();
    std::erase_if(restored_, [&](std::uint8_t code) {
        if (isDown(server, code)) return false;
        // The server ignores this release: the key is up there already.
        key(code, false);
        return true;
    });
}

// Plays one shortcut with exactly the modifiers in flags. If the user holds Control and Shift and
// the shortcut is Control+Alt, Shift is lifted, Alt is pressed and Control is left as it is.
void X11EventSink::combo(std::uint64_t flags, int evdev) const {
    // Checked before any modifier is touched, so a key that cannot be sent changes nothing.
    auto target = xKeycode(evdev);
    if (!target) return;
    releaseRestored();
    const std::uint64_t held = this->held();
    const std::uint64_t lifting = held & ~flags;
    const std::uint64_t pressing = flags & ~held;
    std::vector<LiftedKey> lifted;
    for (const auto& modifier : modifierKeys)
        if (lifting & modifier.flag) lift(modifier.flag, lifted);
    for (const auto& modifier : modifierKeys)
        if (pressing & modifier.flag) key(*xKeycode(modifier.evdev), true);
    key(*target, true);
    key(*target, false);
    // Our own modifiers go up before the user's come back, so that the two sets are never down
    // together.
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        if (pressing & it->flag) key(*xKeycode(it->evdev), false);
    for (auto it = modifierKeys.rbegin(); it != modifierKeys.rend(); ++it)
        if (lifting & it->flag) restore(it->flag, lifted);
    // Sent behind the last key, so the answer takes in the whole shortcut; the flush then sends
    // them off together.
    ask();
    display_->flush();
}

void X11EventSink::postPreset(std::string_view, const PresetEquivalent& equivalent) {
    // The equivalent is either a key combination to play or a command for the window manager.
    if (const auto* keys = std::get_if<KeyCombo>(&equivalent)) {
        combo(keys->flags, keys->evdev);
        return;
    }
    switch (std::get<WindowCommand>(equivalent)) {
        case WindowCommand::showDesktop:
            // The command is a toggle, so the present state is read first and its opposite
            // requested.
            ewmh_.setShowingDesktop(!ewmh_.showingDesktop());
            return;
        case WindowCommand::minimize:
            // With no active window there is nothing to act on, and the command does nothing.
            if (auto window = ewmh_.activeWindow()) ewmh_.iconify(*window);
            return;
        case WindowCommand::fullscreen:
            if (auto window = ewmh_.activeWindow()) ewmh_.toggleFullscreen(*window);
            return;
    }
}

// Plays the events in the order given, with the lifting and restoring as steps among them. The
// list of lifted keys lasts for this call, so a lift and its restore have to be in the same chord.
void X11EventSink::postChord(const std::vector<KeyEvent>& events) {
    releaseRestored();
    std::vector<LiftedKey> lifted;
    for (const auto& event : events) {
        switch (event.role) {
            case KeyEvent::Role::lift:
                lift(modifierFlag(event.code), lifted);
                continue;
            case KeyEvent::Role::restore:
                restore(modifierFlag(event.code), lifted);
                continue;
            case KeyEvent::Role::key:
                break;
        }
        auto evdev = evdevFromMac(event.code);
        // Keys without an evdev or X code are skipped, press and release alike, and the rest of
        // the chord still goes out.
        if (!evdev) continue;
        if (auto code = xKeycode(*evdev)) key(*code, event.down);
    }
    // The next chord then knows the held modifiers without waiting.
    ask();
    display_->flush();
}

void X11EventSink::switchDesktop(SpaceDirection direction) {
    // The window manager switches desktops on request.
    (void)ewmh_.stepDesktop(direction == SpaceDirection::left ? -1 : +1);
}

// Sends one half of a media key, the press or the release, so a full stroke takes two calls. False
// means nothing was sent.
bool X11EventSink::postMedia(MediaKey media, bool down) {
    for (const auto& [type, keysym] : mediaKeys) {
        if (type != media) continue;
        // Looked up on each call, which costs a round trip but follows a change of the keyboard
        // map.
        auto code = keycode(keysym);
        if (!code) return false;
        key(*code, down);
        display_->flush();
        return true;
    }
    return false;
}

// Queues a press and its release together, so a button is not left down; the caller flushes.
void X11EventSink::button(std::uint8_t detail) const {
    auto* c = display_->connection();
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

// True says that the click was sent, not that a window took it.
bool X11EventSink::postClick(std::int64_t system) {
    const auto detail = xButton(system);
    if (!detail || display_->broken()) return false;
    button(static_cast<std::uint8_t>(*detail));
    display_->flush();
    return true;
}

bool X11EventSink::postScroll(ScrollDirection direction, std::int64_t notches) {
    if (display_->broken()) return false;
    // The core protocol's wheel buttons.
    static constexpr std::array<std::uint8_t, 4> wheel{4, 5, 6, 7};  // up, down, left, right
    // Each notch is one click of a wheel button: three notches down are three clicks of button 5,
    // flushed together. Zero or fewer send nothing. The order of ScrollDirection must match the
    // array.
    for (std::int64_t notch = 0; notch < notches; ++notch)
        button(wheel[static_cast<std::size_t>(direction)]);
    display_->flush();
    return true;
}

// Finds a keycode that carries the symbol, in whichever column of the map it stands; the lowest
// such keycode wins.
std::optional<std::uint8_t> X11EventSink::keycode(std::uint32_t keysym) const {
    auto* c = display_->connection();
    const auto* setup = xcb_get_setup(c);
    const auto first = setup->min_keycode;
    // Both ends are included, so 8 to 255 makes 248 keycodes. X keycodes start at 8 or higher, so
    // the count fits in a byte.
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
