// Stand-ins for the user's own mouse and keyboard in the logind guest: prints their event
// nodes, then clicks the mouse's side button every 200 ms while "auto" is on, and takes
// commands on its standard input, one a line: "auto off", "click side", "click extra", "left"
// (a primary click), "hold" and "release" (Control, Alt, Shift and Super on the keyboard).
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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
    auto click = [&](std::uint16_t button) {
        (void)mouse.write({{EV_KEY, button, 1}});
        ::usleep(30000);
        (void)mouse.write({{EV_KEY, button, 0}});
    };
    auto modifiers = [&](int value) {
        (void)keyboard.write({{EV_KEY, KEY_LEFTCTRL, value},
                              {EV_KEY, KEY_LEFTALT, value},
                              {EV_KEY, KEY_LEFTSHIFT, value},
                              {EV_KEY, KEY_LEFTMETA, value}});
    };
    bool automatic = true;
    bool down = false;
    std::string line;
    for (;;) {
        pollfd input{0, POLLIN, 0};
        if (::poll(&input, 1, 200) > 0) {
            char c = 0;
            if (::read(0, &c, 1) != 1) return 0;
            if (c != '\n') {
                line += c;
                continue;
            }
            // A button left down would keep the mouse from being taken over.
            if (line == "auto off") {
                automatic = false;
                if (down) (void)mouse.write({{EV_KEY, BTN_SIDE, 0}});
                down = false;
            }
            if (line == "click side") click(BTN_SIDE);
            if (line == "click extra") click(BTN_EXTRA);
            if (line == "left") click(BTN_LEFT);
            // Clicks of the mapped button 250 ms apart, each press's monotonic time printed.
            if (line.starts_with("burst ")) {
                for (int i = std::stoi(line.substr(6)); i > 0; --i) {
                    timespec now{};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    (void)mouse.write({{EV_KEY, BTN_EXTRA, 1}});
                    std::printf("press=%lld\n",
                                static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                    std::fflush(stdout);
                    ::usleep(20000);
                    (void)mouse.write({{EV_KEY, BTN_EXTRA, 0}});
                    ::usleep(250000);
                }
            }
            if (line == "hold") modifiers(1);
            if (line == "release") modifiers(0);
            line.clear();
        } else if (automatic) {
            down = !down;
            (void)mouse.write({{EV_KEY, BTN_SIDE, down ? 1 : 0}});
        }
    }
}
