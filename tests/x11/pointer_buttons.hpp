#pragma once

#include <xcb/xcb.h>

#include <bitset>
#include <cstdint>
#include <optional>

namespace vostrel::testing {

// The buttons the server holds down on any master pointer (bit n is button n), from its own
// state rather than from events. Empty when the server does not answer.
[[nodiscard]] std::optional<std::bitset<256>> pointerButtonsDown(xcb_connection_t* connection);

// Whether this connection could take a passive grab of the button on the root window, that is
// no other client holds one; a grab taken to find out is given back at once.
[[nodiscard]] bool buttonGrabbable(xcb_connection_t* connection, xcb_window_t root,
                                   std::uint8_t button);

}  // namespace vostrel::testing
