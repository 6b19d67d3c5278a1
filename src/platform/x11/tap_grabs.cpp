#include "platform/x11/tap_grabs.hpp"

#include "platform/x11/tap_buttons.hpp"

namespace vostrel::x11 {

void TapGrabs::regrab(const XButtons& wanted, const XButtons& always) {
    wanted_ = wanted;
    always_ = always;
    const xcb_window_t root = display_.root();
    Cookies grabs;
    for (std::uint32_t button = 1; button < wanted.size(); ++button) {
        const bool want = wanted.test(button) && !isWheel(button);
        const bool free = want && always.test(button);
        if (want == grabbed_.test(button) && (!want || free == async_.test(button))) continue;
        const auto detail = static_cast<std::uint8_t>(button);
        if (grabbed_.test(button)) {
            xcb_ungrab_button(c(), detail, root, XCB_MOD_MASK_ANY);
            grabbed_.reset(button);
            async_.reset(button);
        }
        if (!want) continue;
        if (!free) {
            grabs.emplace_back(button, grabButton(detail, XCB_GRAB_MODE_SYNC, XCB_MOD_MASK_ANY));
            continue;
        }
        async_.set(button);
        // One grab for every state, less the emergency ones let go of: the server keeps it as
        // a single grab with exceptions, where 240 grabs would cost every press as many
        // comparisons.
        grabs.emplace_back(button, grabButton(detail, XCB_GRAB_MODE_ASYNC, XCB_MOD_MASK_ANY));
        for (unsigned mods = 0; mods < 256; ++mods)
            if ((mods & emergencyMods) == emergencyMods)
                xcb_ungrab_button(c(), detail, root, static_cast<std::uint16_t>(mods));
    }
    XButtons failed = checkGrabs(grabs);
    // Another client may hold the button in an emergency state alone, which the grab for
    // every state overlaps: then each of the others is grabbed on its own.
    grabs.clear();
    for (std::uint32_t button = 1; button < failed.size(); ++button) {
        if (!failed.test(button) || !async_.test(button)) continue;
        failed.reset(button);
        const auto detail = static_cast<std::uint8_t>(button);
        for (unsigned mods = 0; mods < 256; ++mods)
            if ((mods & emergencyMods) != emergencyMods)
                grabs.emplace_back(button, grabButton(detail, XCB_GRAB_MODE_ASYNC,
                                                      static_cast<std::uint16_t>(mods)));
    }
    failed |= checkGrabs(grabs);
    // A button refused in any modifier state is let go of whole, and tried again later.
    for (std::uint32_t button = 1; button < failed.size(); ++button) {
        if (!failed.test(button)) continue;
        xcb_ungrab_button(c(), static_cast<std::uint8_t>(button), root, XCB_MOD_MASK_ANY);
        grabbed_.reset(button);
        async_.reset(button);
    }
    refused_ = wanted & ~grabbed_;
    for (std::uint32_t wheel = 4; wheel <= 7; ++wheel) refused_.reset(wheel);
    xcb_flush(c());
}

bool TapGrabs::letGo(std::uint32_t button) {
    if (!grabbed_.test(button)) return false;
    xcb_ungrab_button(c(), static_cast<std::uint8_t>(button), display_.root(), XCB_MOD_MASK_ANY);
    grabbed_.reset(button);
    async_.reset(button);
    return true;
}

xcb_void_cookie_t TapGrabs::grabButton(std::uint8_t detail, std::uint8_t mode, std::uint16_t mods) {
    const auto mask =
        static_cast<std::uint16_t>(XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE);
    return xcb_grab_button_checked(c(), 0, display_.root(), mask, mode, XCB_GRAB_MODE_ASYNC,
                                   XCB_NONE, XCB_NONE, detail, mods);
}

XButtons TapGrabs::checkGrabs(const Cookies& grabs) {
    XButtons failed;
    for (auto [button, cookie] : grabs) {
        Reply<xcb_generic_error_t> failure(xcb_request_check(c(), cookie));
        if (failure) failed.set(button);
        grabbed_.set(button);
    }
    return failed;
}

}  // namespace vostrel::x11
