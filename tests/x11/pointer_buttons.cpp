/*
 * Asks the X server directly about pointer buttons, so tests can check what it holds rather than
 * what events reported. Both functions wait for the server's answer before returning, and replies
 * and errors from xcb are freed by the caller.
 */
#include "pointer_buttons.hpp"

#include <xcb/xinput.h>

#include <cstdlib>
#include <memory>

namespace vostrel::testing {

std::optional<std::bitset<256>> pointerButtonsDown(xcb_connection_t* c) {
    std::unique_ptr<xcb_input_xi_query_device_reply_t, decltype(&std::free)> reply(
        xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL),
                                        nullptr),
        &std::free);
    if (!reply) return std::nullopt;
    std::bitset<256> down;
    auto infos = xcb_input_xi_query_device_infos_iterator(reply.get());
    for (; infos.rem; xcb_input_xi_device_info_next(&infos)) {
        if (infos.data->type != XCB_INPUT_DEVICE_TYPE_MASTER_POINTER) continue;
        auto classes = xcb_input_xi_device_info_classes_iterator(infos.data);
        for (; classes.rem; xcb_input_device_class_next(&classes)) {
            if (classes.data->type != XCB_INPUT_DEVICE_CLASS_TYPE_BUTTON) continue;
            const auto* buttons = reinterpret_cast<const xcb_input_button_class_t*>(classes.data);
            const std::uint32_t* words = xcb_input_button_class_state(buttons);
            const int count = xcb_input_button_class_state_length(buttons);
            // Eight words of 32 bits fill the 256-bit set; stopping there keeps set() from
            // throwing on a longer mask. Button 33 is word 1, bit 1: 1 * 32 + 1.
            for (int word = 0; word < count && word < 8; ++word)
                for (int bit = 0; bit < 32; ++bit)
                    if (words[word] & (1u << bit)) down.set(word * 32 + bit);
        }
    }
    return down;
}

bool buttonGrabbable(xcb_connection_t* c, xcb_window_t root, std::uint8_t button) {
    auto cookie =
        xcb_grab_button_checked(c, 0, root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC,
                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, button, XCB_MOD_MASK_ANY);
    std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> failure(xcb_request_check(c, cookie),
                                                                       &std::free);
    // The server refuses the grab with an error when another client already holds the same
    // combination.
    if (failure) return false;
    xcb_ungrab_button(c, button, root, XCB_MOD_MASK_ANY);
    // The reply arrives only after the server has handled the ungrab before it, so the button is
    // free again on return.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return true;
}

}  // namespace vostrel::testing
