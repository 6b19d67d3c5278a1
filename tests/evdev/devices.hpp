#pragma once

// Virtual mice and keyboards made through /dev/uinput, and readers of event nodes, for the
// tests that run the evdev back end on real devices (in the virtual machine).

#include <dirent.h>
#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/evdev/input_nodes.hpp"
#include "uinput_devices.hpp"

namespace vostrel::evdev::testing {

using namespace std::chrono_literals;

// Events as written and read, without their times.
using Frames = std::vector<vostrel::testing::InputEvent>;

// Waits, bounded, for a condition that real devices and udev make true.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The event nodes udev has described, with the marks the back end selects by.
inline std::vector<InputNode> nodesNow() {
    udev* context = udev_new();
    auto nodes = inputNodes(context);
    udev_unref(context);
    return nodes;
}

inline std::optional<InputNode> nodeNamed(const std::string& name, bool clone) {
    for (auto& node : nodesNow())
        if (node.name == name && (node.phys == clonePhys) == clone) return node;
    return std::nullopt;
}

// A virtual mouse or keyboard, ready once udev has marked it as the back end selects by.
class VirtualDevice {
public:
    enum class Kind { mouse, keyboard };

    VirtualDevice(Kind kind, std::string name) : name_(std::move(name)) {
        using Made = vostrel::testing::VirtualDevice;
        auto description = kind == Kind::mouse ? Made::mouse(name_) : Made::keyboard(name_);
        // A keyboard on a USB bus, as the user's are.
        description.bus = BUS_USB;
        if (kind == Kind::keyboard) description.product = 0x5679;
        ready_ = device_.create(description) && eventually([&] {
                     auto node = nodeNamed(name_, false);
                     return node && (kind == Kind::mouse ? node->mouse : node->keyboard);
                 });
    }
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] const std::string& node() const { return device_.node(); }
    [[nodiscard]] const std::string& name() const { return name_; }

    // One frame: the events, then a report.
    void write(const Frames& events) { (void)device_.write(events); }
    void button(std::uint16_t code, bool down) { write({{EV_KEY, code, down ? 1 : 0}}); }
    void unplug() { device_.destroy(); }

private:
    std::string name_;
    vostrel::testing::VirtualDevice device_;
    bool ready_ = false;
};

// Reads an event node, as a compositor would, without grabbing.
class Reader {
public:
    explicit Reader(const std::string& node)
        : fd_(::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~Reader() {
        if (fd_ >= 0) ::close(fd_);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    [[nodiscard]] bool open() const { return fd_ >= 0; }
    // The device went away.
    [[nodiscard]] bool gone() const { return gone_; }

    // Every event (reports included) until nothing more comes for `quiet`.
    Frames read(std::chrono::milliseconds quiet = 200ms) {
        Frames events;
        for (;;) {
            input_event event{};
            const ssize_t n = ::read(fd_, &event, sizeof event);
            if (n == static_cast<ssize_t>(sizeof event)) {
                events.push_back({event.type, event.code, event.value});
                continue;
            }
            if (n < 0 && errno == ENODEV) {
                gone_ = true;
                return events;
            }
            pollfd ready{fd_, POLLIN, 0};
            if (poll(&ready, 1, static_cast<int>(quiet.count())) <= 0) return events;
        }
    }

private:
    int fd_;
    bool gone_ = false;
};

// Without the reports.
inline Frames withoutReports(const Frames& events) {
    Frames out;
    for (const auto& event : events)
        if (event.type != EV_SYN) out.push_back(event);
    return out;
}

}  // namespace vostrel::evdev::testing
