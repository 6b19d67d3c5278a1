/*
 * Queues the core events of the grabs' connection and sends the answers to a frozen pointer.
 * read(), roundTrip() and wait() fill the queue; frontPress() and hasPress() look into it without
 * removing anything.
 */
#include "platform/x11/core_events.hpp"

#include <xcb/xtest.h>

#include <poll.h>
#include <algorithm>

namespace vostrel::x11 {
namespace {

const xcb_button_press_event_t* asPress(const xcb_generic_event_t& event) {
    // The top bit only marks events sent by another client, so it is masked off before comparing.
    if ((event.response_type & 0x7f) != XCB_BUTTON_PRESS) return nullptr;
    return &reinterpret_cast<const xcb_button_press_event_t&>(event);
}

}  // namespace

void CoreEvents::roundTrip() {
    // The focus itself is not used. The server answers in order, so events it sent before this
    // reply have arrived once it is here.
    Reply<xcb_get_input_focus_reply_t> sync(
        xcb_get_input_focus_reply(c(), xcb_get_input_focus(c()), nullptr));
    read();
}

bool CoreEvents::wait(int ms) {
    pollfd ready{fd(), POLLIN, 0};
    // A timeout gives 0 and an error, such as an interrupting signal, −1; both count as no events.
    if (poll(&ready, 1, ms) <= 0) return false;
    read();
    return true;
}

const xcb_button_press_event_t* CoreEvents::frontPress() const {
    return events_.empty() ? nullptr : asPress(*events_.front());
}

bool CoreEvents::hasPress(std::uint32_t button, std::uint32_t time) const {
    return std::any_of(events_.begin(), events_.end(), [&](const Event& event) {
        const auto* press = asPress(*event);
        return press && press->detail == button && press->time == time;
    });
}

void CoreEvents::allow(std::uint8_t mode, xcb_timestamp_t time) {
    xcb_allow_events(c(), mode, time);
    // xcb buffers requests; without the flush the pointer could stay frozen.
    xcb_flush(c());
}

void CoreEvents::click(std::uint32_t button) {
    const auto detail = static_cast<std::uint8_t>(button);
    xcb_test_fake_input(c(), XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c(), XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

}  // namespace vostrel::x11
