#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/x11/tap_buttons.hpp"
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

// The tap's passive button grabs on the root window, on its core connection.
class TapGrabs {
public:
    explicit TapGrabs(const Display& display) : display_(display) {}

    // Grabs what is wanted and lets go of the rest. A button another client holds stays
    // ungrabbed, counted as refused. A button every press of which is kept (`always`) is
    // grabbed without freezing the pointer, but for the states with the four emergency
    // modifiers, whose presses are never held up.
    void regrab(const XButtons& wanted, const XButtons& always);
    // What was last asked for, again: after a button was let go of for a click.
    void regrab() { regrab(wanted_, always_); }
    // Lets go of a button until the next regrab, so that our own click of it is not caught.
    // False when it was not grabbed.
    bool letGo(std::uint32_t button);

    [[nodiscard]] const XButtons& grabbed() const { return grabbed_; }
    // Wanted, but another client held them when asked for.
    [[nodiscard]] const XButtons& refused() const { return refused_; }
    // Of the grabbed, those whose grabs let the pointer move on at once.
    [[nodiscard]] bool async(std::uint32_t button) const { return async_.test(button); }

private:
    using Cookies = std::vector<std::pair<std::uint32_t, xcb_void_cookie_t>>;
    xcb_connection_t* c() const { return display_.connection(); }
    xcb_void_cookie_t grabButton(std::uint8_t detail, std::uint8_t mode, std::uint16_t mods);
    // The buttons some of whose grabs were refused; all of them count as grabbed until let go.
    XButtons checkGrabs(const Cookies& grabs);

    const Display& display_;
    XButtons grabbed_;
    XButtons refused_;
    XButtons async_;
    XButtons wanted_, always_;
};

}  // namespace vostrel::x11
