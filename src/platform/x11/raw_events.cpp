/*
 * Turns the X server's raw pointer events and XKB modifier notices into RawEvent values, in the
 * order they arrived. After setUp has selected both, read and roundTrip fill the queue events_ and
 * next takes one event off it, bringing mods_ up to date on the way. The per-button counts in
 * down_ are shared work: next takes releases off, while presses are added from outside through
 * pressed. Our own clicks are announced with expectOwn before their events are taken, and next
 * marks them as they come back.
 */
#include "platform/x11/raw_events.hpp"

#include <xcb/xinput.h>

#include <algorithm>
#include <string_view>

#include "platform/x11/tap_buttons.hpp"
#include "platform/x11/xkb.hpp"

namespace vostrel::x11 {
namespace {

// The request carries a header followed directly by its mask words, so xcb reads on from head into
// bits. The two must stay adjacent, and the length 1 given to head must match the single word.
struct Selection {
    xcb_input_event_mask_t head;
    std::uint32_t bits;
};

// The master devices only: selected on the slaves too, each event would arrive twice.
Selection selection(bool buttons, bool motion) {
    // With neither kind wanted the mask goes out as zero, which clears this client's selection on
    // the master devices.
    std::uint32_t bits = 0;
    if (buttons)
        bits |=
            XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE;
    if (motion) bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    return {{XCB_INPUT_DEVICE_ALL_MASTER, 1}, bits};
}

// 32.32 fixed point: a signed whole part plus an unsigned fraction of 2^32. Integral -2 with frac
// 0x80000000 gives -2 + 0.5 = -1.5.
double fixed(const xcb_input_fp3232_t& value) {
    return value.integral + static_cast<double>(value.frac) / 4294967296.0;
}

// The device's own motion on valuators 0 and 1, before acceleration. False when it moved
// neither (a wheel's smooth scrolling moves other valuators).
bool rawMotion(const xcb_input_raw_motion_event_t& event, RawEvent& out) {
    // Without valuators no mask word follows the event, so mask[0] must not be read.
    if (event.valuators_len == 0) return false;
    const std::uint32_t* mask = xcb_input_raw_button_press_valuator_mask(&event);
    const xcb_input_fp3232_t* values = xcb_input_raw_button_press_axisvalues_raw(&event);
    // The values are packed in valuator order, one for each bit set.
    const bool x = (mask[0] & 1u) != 0;
    const bool y = (mask[0] & 2u) != 0;
    if (x) out.dx = fixed(values[0]);
    // With mask 3 x is values[0] and y is values[1]; with mask 2 only y was sent, and it is
    // values[0].
    if (y) out.dy = fixed(values[x ? 1 : 0]);
    return x || y;
}

}  // namespace

// Stops at the first thing lacking and returns its message. The version exchange comes ahead of
// the other XInput 2 requests, as the protocol asks.
std::string RawEvents::setUp() {
    const auto* extension = xcb_get_extension_data(c(), &xcb_input_id);
    if (!extension || !extension->present) return "The X display has no XInput extension.";
    xinput_ = extension->major_opcode;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c(), xcb_input_xi_query_version(c(), 2, 2), nullptr));
    // 2.1 is refused, 2.2 and 3.0 pass.
    if (!version || version->major_version < 2 ||
        (version->major_version == 2 && version->minor_version < 2))
        return "The X display lacks XInput 2.2.";
    findXTestPointer();
    readMapping();

    const auto* xkb = xcb_get_extension_data(c(), &xcb_xkb_id);
    if (!xkb || !xkb->present) return "The X display has no XKB extension.";
    Reply<xcb_xkb_use_extension_reply_t> use(
        xcb_xkb_use_extension_reply(c(), xcb_xkb_use_extension(c(), 1, 0), nullptr));
    if (!use || !use->supported) return "The X display lacks XKB 1.0.";
    xkbEvent_ = xkb->first_event;

    auto buttons = selection(true, false);
    // Both requests are sent before either is checked, so they can share one wait.
    const xcb_void_cookie_t selections[] = {
        selectModifierNotify(c()),
        xcb_input_xi_select_events_checked(c(), display_.root(), 1, &buttons.head)};
    bool refused = false;
    // The loop goes on after a refusal, so that the other request's error is collected as well and
    // does not stay behind in xcb.
    for (auto cookie : selections) {
        Reply<xcb_generic_error_t> failure(xcb_request_check(c(), cookie));
        if (failure) refused = true;
    }
    if (refused) return "The X display refused to report mouse buttons.";
    buttons_ = true;
    motion_ = false;
    // Asked after the notices are selected: a change is then either in this answer or comes as a
    // notice. The other way round, one between the two would be lost.
    Reply<xcb_xkb_get_state_reply_t> state(
        xcb_xkb_get_state_reply(c(), xcb_xkb_get_state(c(), XCB_XKB_ID_USE_CORE_KBD), nullptr));
    if (state) mods_ = state->mods;
    return {};
}

void RawEvents::select(bool buttons, bool motion) {
    if (buttons == buttons_ && motion == motion_) return;
    auto mask = selection(buttons, motion);
    // A selection replaces the one before it, so the mask names both kinds each time and not just
    // the one that changed.
    xcb_input_xi_select_events(c(), display_.root(), 1, &mask.head);
    if (motion && !motion_) positions_.clear();
    motion_ = motion;
    if (buttons == buttons_) {
        // Motion alone: what was read stays, and nothing waits for the server. A flush may read
        // events into xcb's queue, and then the socket does not say so again.
        xcb_flush(c());
        read(false);
        return;
    }
    // The server handles requests in order, so once this returns the new selection is in force and
    // the events of the old one are in events_, where they can be dropped.
    roundTrip();
    // Raw button events read before the change belong to the other way of counting.
    std::erase_if(events_, [](const Reply<xcb_generic_event_t>& event) {
        // The top bit marks an event sent by another client and is masked off. Raw motion is a
        // generic event too and goes with the buttons; modifier notices stay, since mods_ depends
        // on them.
        return (event->response_type & 0x7f) == XCB_GE_GENERIC;
    });
    buttons_ = buttons;
    down_.fill(0);
    own_.fill(0);
}

// The focus itself is of no interest: the request is a cheap one with an answer, and events the
// server sent before that answer are in xcb's queue by the time it is here.
void RawEvents::roundTrip() {
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    read();
}

// The queue must not be empty. Events that are of no use to the tap still come back, with kind
// other, so the caller has to look at the kind.
RawEvent RawEvents::next() {
    Reply<xcb_generic_event_t> event = std::move(events_.front());
    events_.pop_front();
    RawEvent out;
    // XKB uses one event number for its events and tells them apart by xkbType.
    if (xkbEvent_ && event->response_type == xkbEvent_) {
        const auto& state = reinterpret_cast<const xcb_xkb_state_notify_event_t&>(*event);
        if (state.xkbType == XCB_XKB_STATE_NOTIFY) mods_ = state.mods;
        return out;
    }
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC) return out;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(*event);
    if (generic.extension != xinput_) return out;
    const auto& raw = reinterpret_cast<const xcb_input_raw_button_press_event_t&>(*event);
    out.time = raw.time;
    // The device is asked about only when the event moved x or y. For one that gives positions dx
    // and dy are filled all the same, so kind decides whether they count.
    if (generic.event_type == XCB_INPUT_RAW_MOTION) {
        // A position is not a motion: such a device's drags are not followed.
        if (rawMotion(raw, out) && !positions(raw.sourceid)) out.kind = RawEvent::Kind::motion;
        return out;
    }
    const bool press = generic.event_type == XCB_INPUT_RAW_BUTTON_PRESS;
    if (!press && generic.event_type != XCB_INPUT_RAW_BUTTON_RELEASE) return out;
    out.button = logical(raw.detail);
    // Past this line the button is a valid index into down_ and own_.
    if (isWheel(out.button) || out.button >= down_.size()) return out;
    out.kind = press ? RawEvent::Kind::press : RawEvent::Kind::release;
    // A button pressed before the events were selected has no count, and taking one off 0 would
    // wrap to 255.
    if (!press && down_[out.button] > 0) --down_[out.button];
    // Uses up one expected event, so it may run just once for each event.
    out.own = ownEvent(raw.sourceid, out.button);
    return out;
}

void RawEvents::readMapping() {
    Reply<xcb_get_pointer_mapping_reply_t> reply(
        xcb_get_pointer_mapping_reply(c(), xcb_get_pointer_mapping(c()), nullptr));
    // Without an answer the map stays empty, and logical then returns physical numbers unchanged.
    map_.clear();
    if (!reply) return;
    const auto* data = xcb_get_pointer_mapping_map(reply.get());
    map_.assign(data, data + xcb_get_pointer_mapping_map_length(reply.get()));
    // Events that came while the reply was awaited: the socket will not say so again.
    read(false);
}

// With the map {3, 2, 1} physical button 1 becomes map_[0] = 3. A number outside the map, or
// mapped to 0, is returned as it is.
std::uint32_t RawEvents::logical(std::uint32_t physical) const {
    if (physical >= 1 && physical <= map_.size() && map_[physical - 1] != 0)
        return map_[physical - 1];
    return physical;
}

void RawEvents::pressed(std::uint32_t button) {
    // Stops at 255, as wrapping to 0 would make a held button look released.
    if (down_[button] < 255) ++down_[button];
}

bool RawEvents::anyDown() const {
    return std::any_of(down_.begin(), down_.end(), [](std::uint8_t n) { return n > 0; });
}

void RawEvents::expectOwn(std::uint32_t button) {
    // Two, for the press and the release: the limit lets 253 become 255 and no more. Nothing is
    // counted when the raw events would not arrive or their source is unknown, since the count
    // would then never be used up.
    if (buttons_ && xtestPointer_ != 0 && !isWheel(button) && own_[button] < 254) own_[button] += 2;
}

// An event from the XTest pointer with no count left is some other client's click, and is treated
// like a device's.
bool RawEvents::ownEvent(std::uint16_t source, std::uint32_t button) {
    if (source != xtestPointer_ || own_[button] == 0) return false;
    --own_[button];
    return true;
}

bool RawEvents::positions(std::uint16_t source) {
    if (auto known = positions_.find(source); known != positions_.end()) return known->second;
    // Stays false, and is remembered so, when the server gives no answer: the device is then
    // followed as one that moves.
    bool absolute = false;
    Reply<xcb_input_xi_query_device_reply_t> reply(
        xcb_input_xi_query_device_reply(c(), xcb_input_xi_query_device(c(), source), nullptr));
    if (reply) {
        auto infos = xcb_input_xi_query_device_infos_iterator(reply.get());
        for (; infos.rem; xcb_input_xi_device_info_next(&infos)) {
            auto classes = xcb_input_xi_device_info_classes_iterator(infos.data);
            for (; classes.rem; xcb_input_device_class_next(&classes)) {
                if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_VALUATOR) continue;
                const auto& valuator =
                    reinterpret_cast<const xcb_input_valuator_class_t&>(*classes.data);
                // The same two valuators that rawMotion reads; an absolute wheel or pressure axis
                // does not matter.
                if (valuator.number <= 1 && valuator.mode == XCB_INPUT_VALUATOR_MODE_ABSOLUTE)
                    absolute = true;
            }
        }
    }
    // Events that came meanwhile wait in xcb's queue: they follow the one being read.
    read(false);
    positions_[source] = absolute;
    return absolute;
}

// The device is known by the end of its name, as in "Virtual core XTEST pointer", and the first
// match is taken. Without one xtestPointer_ stays 0.
void RawEvents::findXTestPointer() {
    Reply<xcb_input_xi_query_device_reply_t> reply(xcb_input_xi_query_device_reply(
        c(), xcb_input_xi_query_device(c(), XCB_INPUT_DEVICE_ALL), nullptr));
    if (!reply) return;
    auto infos = xcb_input_xi_query_device_infos_iterator(reply.get());
    for (; infos.rem; xcb_input_xi_device_info_next(&infos)) {
        if (infos.data->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER) continue;
        // The name in the reply has no terminating zero, so its length is passed along.
        const std::string_view name(xcb_input_xi_device_info_name(infos.data),
                                    xcb_input_xi_device_info_name_length(infos.data));
        constexpr std::string_view suffix = "XTEST pointer";
        if (name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix) {
            xtestPointer_ = infos.data->deviceid;
            return;
        }
    }
}

}  // namespace vostrel::x11
