#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// The tap's first connection, which holds the grabs: their core events say which presses a
// grab caught and how far it has come, and the answers to a frozen pointer go back on it.
class CoreEvents {
public:
    using Event = Reply<xcb_generic_event_t>;

    explicit CoreEvents(const Display& display) : display_(display) {}

    // Takes what has arrived, without waiting; reads the socket only when `socket`.
    void read(bool socket = true) { takeEvents(c(), events_, socket); }
    // Reads up to the server's answer to a request sent now.
    void roundTrip();
    // Waits up to `ms` for events, and reads them. False when none came.
    bool wait(int ms);

    [[nodiscard]] bool empty() const { return events_.empty(); }
    [[nodiscard]] const xcb_generic_event_t& front() const { return *events_.front(); }
    void pop() { events_.pop_front(); }
    // The head is a button press, as the grabs deliver it.
    [[nodiscard]] const xcb_button_press_event_t* frontPress() const;
    // The core press of a grab that starts with this press, already read.
    [[nodiscard]] bool hasPress(std::uint32_t button, std::uint32_t time) const;

    // Answers the frozen pointer.
    void allow(std::uint8_t mode, xcb_timestamp_t time);
    // Clicks a button through XTest, press and release.
    void click(std::uint32_t button);

    [[nodiscard]] int fd() const { return xcb_get_file_descriptor(c()); }

private:
    xcb_connection_t* c() const { return display_.connection(); }

    const Display& display_;
    Events events_;
};

}  // namespace vostrel::x11
