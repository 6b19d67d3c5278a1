// The bare uinput round trip, the floor under any evdev tap: from a button frame written to a
// virtual mouse to the same frame read from its event node by another descriptor, over
// alternating presses and releases. Prints p50 and p99. Needs /dev/uinput: run it with
// scripts/vm-test.sh --bench.
//
// Usage: uinput_roundtrip [events, default 2000]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "uinput_devices.hpp"

using namespace std::chrono_literals;
using vostrel::testing::EventReader;
using vostrel::testing::VirtualDevice;

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string why;
    if (count <= 0 || !vostrel::testing::uinputAvailable(why)) {
        std::fprintf(stderr, "uinput_roundtrip: %s\n",
                     count <= 0 ? "events must be > 0" : why.c_str());
        return 1;
    }
    VirtualDevice mouse;
    EventReader reader;
    if (!mouse.create(VirtualDevice::mouse("Vostrel Bench Mouse")) || !reader.open(mouse.node())) {
        std::fprintf(stderr, "uinput_roundtrip: %s%s\n", mouse.error().c_str(),
                     reader.error().c_str());
        return 1;
    }
    std::vector<double> micros;
    micros.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int value = i % 2 == 0 ? 1 : 0;
        auto start = std::chrono::steady_clock::now();
        if (!mouse.write({{EV_KEY, BTN_SIDE, value}})) break;
        auto frame = reader.frame(1s);
        auto end = std::chrono::steady_clock::now();
        if (frame.size() != 1 || frame[0].value != value) {
            std::fprintf(stderr, "uinput_roundtrip: event %d lost\n", i);
            return 1;
        }
        micros.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    std::printf(
        "uinput write-to-read round trip, %zu events: p50 %.0f us, p99 %.0f us, max %.0f us\n",
        micros.size(), at(0.5), at(0.99), micros.back());
    return 0;
}
