#pragma once

#include <xcb/xcb.h>

#include <bitset>
#include <optional>

namespace vostrel::testing {

// The buttons the server holds down on any master pointer (bit n is button n), from its own
// state rather than from events. Empty when the server does not answer.
[[nodiscard]] std::optional<std::bitset<256>> pointerButtonsDown(xcb_connection_t* connection);

}  // namespace vostrel::testing
