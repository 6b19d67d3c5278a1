/*
 * Opens an X connection, finds the root window of the screen named by the display string and looks
 * up atoms over that connection.
 */
#include "platform/x11/xcb_handles.hpp"

namespace vostrel::x11 {

std::unique_ptr<Display> Display::open(const std::string& name, std::string& error) {
    int screenNumber = 0;
    ConnectionPtr connection(xcb_connect(name.empty() ? nullptr : name.c_str(), &screenNumber));
    if (!connection || xcb_connection_has_error(connection.get())) {
        error = "The X display can’t be reached.";
        return nullptr;
    }
    auto iterator = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // The setup offers screens only as an iterator, so screen 1 is one step in. A number past the
    // last screen ends with rem at 0.
    for (int i = 0; i < screenNumber && iterator.rem > 0; ++i) xcb_screen_next(&iterator);
    if (iterator.rem == 0 || !iterator.data) {
        error = "The X display has no screen.";
        return nullptr;
    }
    return std::unique_ptr<Display>(new Display(std::move(connection), iterator.data->root));
}

// Waits for the server's reply on each call. The 0 asks it to create an atom that does not exist
// yet.
xcb_atom_t Display::atom(std::string_view name) const {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection(),
        xcb_intern_atom(connection(), 0, static_cast<uint16_t>(name.size()), name.data()),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

}  // namespace vostrel::x11
