#pragma once

#include <cstdint>

// xcb's XKB header names a member `explicit`, which C++ reserves.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace vostrel::x11 {

// Asks for XKB's state notifications of modifier changes alone. A button press changes the
// pointer-button part of the state, and with every part selected each press and release would
// also bring notifications to this connection, written before the press reaches its window.
inline xcb_void_cookie_t selectModifierNotify(xcb_connection_t* c) {
    constexpr std::uint16_t parts =
        XCB_XKB_STATE_PART_MODIFIER_STATE | XCB_XKB_STATE_PART_MODIFIER_BASE |
        XCB_XKB_STATE_PART_MODIFIER_LATCH | XCB_XKB_STATE_PART_MODIFIER_LOCK;
    xcb_xkb_select_events_details_t details{};
    details.affectState = parts;
    details.stateDetails = parts;
    return xcb_xkb_select_events_aux_checked(c, XCB_XKB_ID_USE_CORE_KBD,
                                             XCB_XKB_EVENT_TYPE_STATE_NOTIFY, 0, 0, 0, 0, &details);
}

}  // namespace vostrel::x11
