// Stand-ins for the user's own mouse and keyboard in the logind guest: prints their event
// nodes, then clicks the mouse's side button every 200 ms until it is ended.
#include <unistd.h>

#include <cstdio>

#include "uinput_devices.hpp"

int main() {
    using vostrel::testing::VirtualDevice;
    VirtualDevice mouse, keyboard;
    if (!mouse.create(VirtualDevice::mouse("Vostrel VM Mouse")) ||
        !keyboard.create(VirtualDevice::keyboard("Vostrel VM Keyboard"))) {
        std::fprintf(stderr, "devices: %s%s\n", mouse.error().c_str(), keyboard.error().c_str());
        return 1;
    }
    std::printf("mouse=%s\nkeyboard=%s\n", mouse.node().c_str(), keyboard.node().c_str());
    std::fflush(stdout);
    for (bool down = true;; down = !down) {
        (void)mouse.write({{EV_KEY, BTN_SIDE, down ? 1 : 0}});
        ::usleep(200000);
    }
}
