/*
 * Reads the window manager's state from X properties and asks for changes with client messages.
 * Each read waits for the server's answer, and a missing or oddly shaped property counts as
 * absent. The requests all go through message(), which does not wait for a result, so a caller
 * never learns here whether the window manager obeyed. Only the atoms are kept between calls,
 * taken once at construction.
 */
#include "platform/x11/ewmh.hpp"

namespace vostrel::x11 {
namespace {

constexpr std::uint32_t sourcePager = 2;  // requests from a pager are honoured unconditionally
constexpr std::uint32_t iconicState = 3;
constexpr std::uint32_t stateToggle = 2;

}  // namespace

// The display is held by reference and must outlive this object.
Ewmh::Ewmh(const Display& display)
    : display_(display),
      activeWindow_(display.atom("_NET_ACTIVE_WINDOW")),
      currentDesktop_(display.atom("_NET_CURRENT_DESKTOP")),
      numberOfDesktops_(display.atom("_NET_NUMBER_OF_DESKTOPS")),
      showingDesktop_(display.atom("_NET_SHOWING_DESKTOP")),
      closeWindow_(display.atom("_NET_CLOSE_WINDOW")),
      changeState_(display.atom("WM_CHANGE_STATE")),
      wmState_(display.atom("_NET_WM_STATE")),
      fullscreen_(display.atom("_NET_WM_STATE_FULLSCREEN")),
      gtkApplicationId_(display.atom("_GTK_APPLICATION_ID")),
      kdeDesktopFile_(display.atom("_KDE_NET_WM_DESKTOP_FILE")) {}

// Reads the first 32-bit value of a property; the length of 1 in the request counts 4-byte units.
std::optional<std::uint32_t> Ewmh::cardinal(xcb_window_t window, xcb_atom_t property,
                                            xcb_atom_t type) const {
    auto* c = display_.connection();
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 1), nullptr));
    // A property of another type comes back with its real format but no bytes, so the length has
    // to be checked before the value is read.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return std::nullopt;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

std::optional<std::string> Ewmh::text(xcb_window_t window, xcb_atom_t property) const {
    auto* c = display_.connection();
    // Accepts any type, since only the 8-bit format matters here. The 1024 units allow up to 4096
    // bytes; longer text is cut there.
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr));
    if (!reply || reply->format != 8) return std::nullopt;
    const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
    std::string value(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    while (!value.empty() && value.back() == '\0') value.pop_back();
    // Text that is empty or only NULs counts as absent, which lets applicationId() go on to its
    // next source.
    if (value.empty()) return std::nullopt;
    return value;
}

std::optional<xcb_window_t> Ewmh::activeWindow() const {
    auto window = cardinal(display_.root(), activeWindow_, XCB_ATOM_WINDOW);
    // A window manager may set the property to None when no window is active, so both cases give
    // nothing.
    if (!window || *window == XCB_NONE) return std::nullopt;
    return *window;
}

std::optional<std::uint32_t> Ewmh::currentDesktop() const {
    return cardinal(display_.root(), currentDesktop_, XCB_ATOM_CARDINAL);
}

std::optional<std::uint32_t> Ewmh::numberOfDesktops() const {
    return cardinal(display_.root(), numberOfDesktops_, XCB_ATOM_CARDINAL);
}

bool Ewmh::showingDesktop() const {
    // A missing property counts as not showing the desktop.
    return cardinal(display_.root(), showingDesktop_, XCB_ATOM_CARDINAL).value_or(0) != 0;
}

bool Ewmh::exists(xcb_window_t window) const {
    auto* c = display_.connection();
    // The error is taken here, so it never waits in the connection's event queue.
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
    Reply<xcb_generic_error_t> failure(error);
    // No reply means the server refused the request, as it does for a window that is gone. The
    // answer holds only for the moment of asking, as the window may vanish right after.
    return attributes != nullptr;
}

WindowIdentity Ewmh::identity(xcb_window_t window) const {
    WindowIdentity identity;
    identity.gtkApplicationId = text(window, gtkApplicationId_);
    identity.kdeDesktopFile = text(window, kdeDesktopFile_);
    auto* c = display_.connection();
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
    if (reply && reply->format == 8) {
        const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
        std::string both(data,
                         static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
        // WM_CLASS is two NUL-ended strings in a row: `editor\0Editor\0` splits at the first NUL
        // into instance `editor` and class `Editor`, whose own NUL is then dropped. Without a NUL
        // the whole text is the instance and the class stays empty.
        const auto split = both.find('\0');
        identity.instance = both.substr(0, split);
        if (split != std::string::npos) {
            identity.className = both.substr(split + 1);
            while (!identity.className.empty() && identity.className.back() == '\0')
                identity.className.pop_back();
        }
    }
    return identity;
}

void Ewmh::message(xcb_window_t window, xcb_atom_t type, std::uint32_t d0, std::uint32_t d1,
                   std::uint32_t d2, std::uint32_t d3) const {
    // Zeroed first, so the fifth data word, which is never set, goes out as 0.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = d0;
    event.data.data32[1] = d1;
    event.data.data32[2] = d2;
    event.data.data32[3] = d3;
    // The event is sent to the root window with the substructure masks, because that is where a
    // window manager listens; the window it concerns is named inside the event.
    xcb_send_event(display_.connection(), 0, display_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers requests, so without the flush this one could sit unsent until later traffic.
    display_.flush();
}

bool Ewmh::stepDesktop(int direction) const {
    auto current = currentDesktop();
    auto count = numberOfDesktops();
    if (!current || !count) return false;
    // Signed 64-bit arithmetic keeps a step down from desktop 0 at −1 instead of wrapping to a
    // huge number.
    const std::int64_t target = static_cast<std::int64_t>(*current) + direction;
    // Stepping past an end succeeds without sending anything: with 4 desktops, +1 from desktop 3
    // gives 4, which is out of range.
    if (target < 0 || target >= static_cast<std::int64_t>(*count)) return true;
    message(display_.root(), currentDesktop_, static_cast<std::uint32_t>(target), XCB_CURRENT_TIME);
    return true;
}

void Ewmh::setShowingDesktop(bool show) const {
    message(display_.root(), showingDesktop_, show ? 1 : 0);
}

void Ewmh::closeWindow(xcb_window_t window) const {
    // This request has the time first and the source second, whereas the state change in
    // toggleFullscreen() has the source fourth.
    message(window, closeWindow_, XCB_CURRENT_TIME, sourcePager);
}

void Ewmh::iconify(xcb_window_t window) const {
    message(window, changeState_, iconicState);
}

void Ewmh::toggleFullscreen(xcb_window_t window) const {
    // The 0 fills the place of a second state to change along with full screen; there is none.
    message(window, wmState_, stateToggle, fullscreen_, 0, sourcePager);
}

}  // namespace vostrel::x11
