#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace vostrel::x11 {

struct Disconnect {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};

using ConnectionPtr = std::unique_ptr<xcb_connection_t, Disconnect>;
// A reply, an event or an error from xcb, all of which the caller frees.
template <typename T>
using Reply = std::unique_ptr<T, FreeReply>;

using Events = std::deque<Reply<xcb_generic_event_t>>;

// Moves the events that have arrived into `into`, without waiting. The socket is read once,
// and only when `socket` (its descriptor is ready): the events xcb has queued already, while
// it read replies, cost no system call.
inline void takeEvents(xcb_connection_t* connection, Events& into, bool socket) {
    Reply<xcb_generic_event_t> first{socket ? xcb_poll_for_event(connection)
                                            : xcb_poll_for_queued_event(connection)};
    if (!first) return;
    into.push_back(std::move(first));
    while (Reply<xcb_generic_event_t> event{xcb_poll_for_queued_event(connection)})
        into.push_back(std::move(event));
}

// One connection to a display with its default screen's root window.
class Display {
public:
    // Connects to the named display (DISPLAY when empty). Null with error set when the
    // display cannot be reached.
    [[nodiscard]] static std::unique_ptr<Display> open(const std::string& name, std::string& error);

    [[nodiscard]] xcb_connection_t* connection() const { return connection_.get(); }
    [[nodiscard]] xcb_window_t root() const { return root_; }
    [[nodiscard]] bool broken() const { return xcb_connection_has_error(connection_.get()) != 0; }
    // The atom of a name, interned on first use (0 when the request fails).
    [[nodiscard]] xcb_atom_t atom(std::string_view name) const;
    void flush() const { xcb_flush(connection_.get()); }

private:
    Display(ConnectionPtr connection, xcb_window_t root)
        : connection_(std::move(connection)), root_(root) {}

    ConnectionPtr connection_;
    xcb_window_t root_;
};

}  // namespace vostrel::x11
