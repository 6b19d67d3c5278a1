// The floor under any evdev tap, over alternating presses and releases, p50 and p99:
//  - bare: a button frame written to a virtual mouse, read from its event node by another
//    descriptor, at once and then by another process that waits in poll(); a key on a
//    virtual keyboard, read at once;
//  - through a minimal relay, a thread of this program and then a program of its own, that grabs
//  the mouse (EVIOCGRAB) and, as a tap does, turns
//    BTN_SIDE into Alt+Left on a virtual keyboard and copies everything else to a clone: from the
//    press written to the chord read from the keyboard, and from BTN_LEFT written to it read
//    from the clone.
// Events are spaced (1 ms by default), so that every reader and relay has gone to sleep when
// the next comes, as between a person's clicks; back to back, a relay still busy with the last
// release finds the next press without sleeping, and looks faster than it is.
// Needs /dev/uinput: run it with scripts/vm-test.sh --bench.
//
// Usage: uinput_roundtrip [events per measurement, default 2000] [ms between them, default 1]

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "uinput_devices.hpp"

using namespace std::chrono_literals;
using vostrel::testing::EventReader;
using vostrel::testing::InputEvent;
using vostrel::testing::VirtualDevice;

namespace {

std::chrono::microseconds gap = 1ms;

bool report(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    auto at = [&](double q) { return micros[static_cast<size_t>(q * (micros.size() - 1))]; };
    std::printf("%-46s %5zu events: p50 %4.0f us, p99 %5.0f us, max %6.0f us\n", what,
                micros.size(), at(0.5), at(0.99), micros.back());
    return true;
}

// Times `count` round trips: `send(i)` writes one, `arrived(i)` waits for its answer; `after(i)`
// runs untimed before the next.
bool measure(
    const char* what, int count, const std::function<bool(int)>& send,
    const std::function<bool(int)>& arrived,
    const std::function<bool(int)>& after = [](int) { return true; }) {
    std::vector<double> micros;
    micros.reserve(count);
    for (int i = 0; i < count; ++i) {
        auto start = std::chrono::steady_clock::now();
        if (!send(i) || !arrived(i)) {
            std::fprintf(stderr, "uinput_roundtrip: %s: event %d lost\n", what, i);
            return false;
        }
        micros.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count());
        if (!after(i)) {
            std::fprintf(stderr, "uinput_roundtrip: %s: event %d not completed\n", what, i);
            return false;
        }
        std::this_thread::sleep_for(gap);
    }
    return report(what, micros);
}

// Grabs `node` and forwards until `stop` is signalled.
void relay(const std::string& node, VirtualDevice& keyboard, VirtualDevice& clone, int stop,
           std::promise<bool>& grabbed) {
    EventReader mouse;
    bool holds = mouse.open(node) && mouse.grab() == 0;
    grabbed.set_value(holds);
    if (!holds) return;
    std::vector<InputEvent> frame;
    for (;;) {
        pollfd wait[] = {{mouse.fd(), POLLIN, 0}, {stop, POLLIN, 0}};
        ::poll(wait, 2, -1);
        if (wait[1].revents != 0) return;
        input_event event{};
        while (mouse.next(event, 0ms) == EventReader::Read::Event) {
            if (event.type == EV_KEY && event.code == BTN_SIDE) {
                if (event.value == 1) {
                    keyboard.write({{EV_KEY, KEY_LEFTALT, 1}, {EV_KEY, KEY_LEFT, 1}});
                    keyboard.write({{EV_KEY, KEY_LEFT, 0}, {EV_KEY, KEY_LEFTALT, 0}});
                }
            } else if (event.type == EV_SYN && event.code == SYN_REPORT) {
                if (!frame.empty()) clone.write(frame);
                frame.clear();
            } else {
                frame.push_back({event.type, event.code, event.value});
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int apart = argc > 2 ? std::atoi(argv[2]) : 1;
    std::string why;
    if (count <= 0 || apart < 0 || !vostrel::testing::uinputAvailable(why)) {
        std::fprintf(stderr, "uinput_roundtrip: %s\n",
                     count <= 0 ? "events must be > 0"
                     : apart < 0 ? "the ms between events must be >= 0"
                                 : why.c_str());
        return 1;
    }
    gap = std::chrono::milliseconds(apart);
    std::printf("events %d ms apart\n", apart);
    VirtualDevice mouse, keyboard, clone;
    EventReader mouseReader, keyboardReader, cloneReader;
    if (!mouse.create(VirtualDevice::mouse("Vostrel Bench Mouse")) ||
        !keyboard.create(VirtualDevice::keyboard("Vostrel Bench Keys")) ||
        !clone.create(VirtualDevice::mouse("Vostrel Bench Clone")) ||
        !mouseReader.open(mouse.node()) || !keyboardReader.open(keyboard.node()) ||
        !cloneReader.open(clone.node())) {
        std::fprintf(stderr, "uinput_roundtrip: %s%s%s%s%s%s\n", mouse.error().c_str(),
                     keyboard.error().c_str(), clone.error().c_str(), mouseReader.error().c_str(),
                     keyboardReader.error().c_str(), cloneReader.error().c_str());
        return 1;
    }
    auto press = [](int i) { return i % 2 == 0 ? 1 : 0; };
    auto button = [&](std::uint16_t code) {
        return [&mouse, press, code](int i) { return mouse.write({{EV_KEY, code, press(i)}}); };
    };
    bool ok = measure("bare uinput write to read", count, button(BTN_SIDE), [&](int i) {
        return mouseReader.frame(1s) == std::vector<InputEvent>{{EV_KEY, BTN_SIDE, press(i)}};
    });
    // A reader in another process, asleep until the event comes, as a compositor is: the one
    // wake-up every reader pays. A tap adds its own to it, so this is its floor.
    ok = ok && [&] {
        int times[2];
        if (::pipe2(times, O_CLOEXEC) != 0) return false;
        const pid_t child = ::fork();
        if (child == 0) {
            EventReader reader;
            if (!reader.open(mouse.node())) ::_exit(1);
            const char ready = 1;
            (void)!::write(times[1], &ready, 1);
            for (int i = 0; i < count; ++i) {
                pollfd wait{reader.fd(), POLLIN, 0};
                (void)::poll(&wait, 1, -1);
                // Stamped when the reader has the event, before it reads the report after it.
                input_event event{};
                if (reader.next(event, 1s) != EventReader::Read::Event) ::_exit(1);
                const auto at = std::chrono::steady_clock::now().time_since_epoch().count();
                if (::write(times[1], &at, sizeof at) != sizeof at) ::_exit(1);
                (void)reader.next(event, 1s);
            }
            ::_exit(0);
        }
        char ready = 0;
        bool fine = child > 0 && ::read(times[0], &ready, 1) == 1;
        std::vector<double> micros;
        for (int i = 0; fine && i < count; ++i) {
            const auto sent = std::chrono::steady_clock::now().time_since_epoch().count();
            std::chrono::steady_clock::rep read = 0;
            fine = mouse.write({{EV_KEY, BTN_SIDE, press(i)}}) &&
                   ::read(times[0], &read, sizeof read) == sizeof read;
            micros.push_back(static_cast<double>(read - sent) / 1000.0);
            std::this_thread::sleep_for(gap);
        }
        if (child > 0) ::waitpid(child, nullptr, 0);
        ::close(times[0]);
        ::close(times[1]);
        // This process's own reader had them too.
        (void)mouseReader.drain(10ms);
        if (!fine) std::fprintf(stderr, "uinput_roundtrip: the reading process lost an event\n");
        return fine && report("bare uinput write to a waiting reader process", micros);
    }();
    // A key costs the kernel more than a button: the console's keyboard handler takes it too.
    ok = ok && measure(
                   "bare uinput write to read, a keyboard's key", count,
                   [&](int i) {
                       return keyboard.write({{EV_KEY, KEY_LEFTCTRL, press(i)}});
                   },
                   [&](int i) {
                       return keyboardReader.frame(1s) ==
                              std::vector<InputEvent>{{EV_KEY, KEY_LEFTCTRL, press(i)}};
                   });

    // The relay as a thread of this program, and in a program of its own as a tap is: there
    // each event wakes another process, which costs more than waking a thread.
    for (const bool own : {false, true}) {
        const std::string who = own ? "relay process" : "relay thread";
        int stop = ::eventfd(0, EFD_CLOEXEC);
        int ready[2];
        if (stop < 0 || ::pipe2(ready, O_CLOEXEC) != 0) return 1;
        auto run = [&] {
            std::promise<bool> grabbed;
            auto answer = grabbed.get_future();
            std::thread thread(relay, mouse.node(), std::ref(keyboard), std::ref(clone), stop,
                               std::ref(grabbed));
            const char held = answer.get() ? 1 : 0;
            (void)!::write(ready[1], &held, 1);
            thread.join();
        };
        pid_t child = -1;
        std::thread inProcess;
        if (own) {
            child = ::fork();
            if (child == 0) {
                run();
                ::_exit(0);
            }
        } else {
            inProcess = std::thread(run);
        }
        char held = 0;
        if ((!own || child > 0) && ::read(ready[0], &held, 1) != 1) held = 0;
        if (held == 0) {
            std::fprintf(stderr, "uinput_roundtrip: the %s cannot grab the mouse\n", who.c_str());
            ok = false;
        }
        // A press answers with the chord's two frames; its release with nothing.
        ok = ok && measure((who + ": BTN_SIDE press to Alt+Left read").c_str(), count,
                           [&](int) {
                               return mouse.write({{EV_KEY, BTN_SIDE, 1}});
                           },
                           [&](int) {
                               return keyboardReader.frame(1s) ==
                                      std::vector<InputEvent>{{EV_KEY, KEY_LEFTALT, 1},
                                                              {EV_KEY, KEY_LEFT, 1}};
                           },
                           [&](int) {
                               return keyboardReader.frame(1s).size() == 2 &&
                                      mouse.write({{EV_KEY, BTN_SIDE, 0}});
                           });
        ok = ok && measure((who + ": BTN_LEFT written to clone read").c_str(), count,
                           button(BTN_LEFT), [&](int i) {
                               return cloneReader.frame(1s) ==
                                      std::vector<InputEvent>{{EV_KEY, BTN_LEFT, press(i)}};
                           });
        std::uint64_t one = 1;
        (void)!::write(stop, &one, sizeof one);
        if (own && child > 0) ::waitpid(child, nullptr, 0);
        if (inProcess.joinable()) inProcess.join();
        ::close(stop);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    return ok ? 0 : 1;
}
