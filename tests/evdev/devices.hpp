#pragma once

// Virtual mice and keyboards made through /dev/uinput, and readers of event nodes, for the
// tests that run the evdev back end on real devices (in the virtual machine).

#include <dirent.h>
#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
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

namespace vostrel::evdev::testing {

using namespace std::chrono_literals;

// One event as written and read, without its time.
struct Written {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    bool operator==(const Written&) const = default;
};
using Frames = std::vector<Written>;

inline bool uinputWritable() {
    const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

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

class VirtualDevice {
public:
    enum class Kind { mouse, keyboard };

    VirtualDevice(Kind kind, std::string name) : name_(std::move(name)) {
        libevdev* description = libevdev_new();
        libevdev_set_name(description, name_.c_str());
        libevdev_set_id_bustype(description, BUS_USB);
        libevdev_set_id_vendor(description, 0x1234);
        libevdev_set_id_product(description, kind == Kind::mouse ? 0x5678 : 0x5679);
        libevdev_enable_event_type(description, EV_KEY);
        if (kind == Kind::mouse) {
            for (int code = BTN_LEFT; code <= BTN_TASK; ++code)
                libevdev_enable_event_code(description, EV_KEY, code, nullptr);
            libevdev_enable_event_type(description, EV_REL);
            for (int code :
                 {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
                libevdev_enable_event_code(description, EV_REL, code, nullptr);
        } else {
            for (int code = KEY_ESC; code <= KEY_MICMUTE; ++code)
                libevdev_enable_event_code(description, EV_KEY, code, nullptr);
        }
        if (libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED,
                                               &device_) < 0)
            device_ = nullptr;
        libevdev_free(description);
        // Selected by udev's marks: wait for them.
        ready_ = device_ && eventually([&] {
                     auto node = nodeNamed(name_, false);
                     return node && (kind == Kind::mouse ? node->mouse : node->keyboard) &&
                            ::access(node->devnode.c_str(), R_OK) == 0;
                 });
    }
    ~VirtualDevice() { unplug(); }
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;

    [[nodiscard]] bool ready() const { return ready_; }
    [[nodiscard]] std::string node() const {
        const char* node = device_ ? libevdev_uinput_get_devnode(device_) : nullptr;
        return node ? node : "";
    }
    [[nodiscard]] const std::string& name() const { return name_; }

    // One frame: the events, then a report.
    void write(const Frames& events) const {
        for (const auto& event : events)
            libevdev_uinput_write_event(device_, event.type, event.code, event.value);
        libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0);
    }
    void button(std::uint16_t code, bool down) const { write({{EV_KEY, code, down ? 1 : 0}}); }

    void unplug() {
        if (device_) libevdev_uinput_destroy(device_);
        device_ = nullptr;
    }

private:
    std::string name_;
    libevdev_uinput* device_ = nullptr;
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
