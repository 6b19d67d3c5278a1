#pragma once

#include <linux/input.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "platform/runtime/descriptor.hpp"

struct libevdev;
struct libevdev_uinput;

namespace vostrel::evdev {

// An event to write; the kernel stamps its time.
[[nodiscard]] inline input_event inputEvent(std::uint16_t type, std::uint16_t code,
                                            std::int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    return event;
}

// A virtual input device made through /dev/uinput with the capabilities and identity of a
// libevdev description, and a physical path that marks it as ours. Removed when destroyed.
class Uinput {
public:
    // Made on an open /dev/uinput; null when there is none or it refuses the device.
    [[nodiscard]] static std::unique_ptr<Uinput> create(Descriptor uinput,
                                                        const libevdev* description,
                                                        std::string_view phys);
    ~Uinput();
    Uinput(const Uinput&) = delete;
    Uinput& operator=(const Uinput&) = delete;

    // Several events in one write: the kernel hands each report on as it reaches its
    // SYN_REPORT, and the writer pays for one system call instead of one per event.
    void write(std::span<const input_event> events) const;
    [[nodiscard]] const char* devnode() const;

private:
    Uinput(libevdev_uinput* device, int fd) : device_(device), fd_(fd) {}
    libevdev_uinput* device_;
    int fd_;
};

}  // namespace vostrel::evdev
