#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/evdev/key_state.hpp"
#include "platform/own_devices.hpp"

struct udev;
struct udev_device;
struct udev_monitor;

namespace vostrel::evdev {

// An input device's event node as udev describes it.
struct InputNode {
    std::string devnode;  // /dev/input/eventN
    std::string name;
    std::string phys;
    bool mouse = false;
    bool touchpad = false;
    bool keyboard = false;

    [[nodiscard]] DeviceMarks marks() const { return {mouse, touchpad, keyboard, phys, name}; }
};

// The event node of a udev device, none for any other device (the inputN parent, a mouseN
// node).
[[nodiscard]] std::optional<InputNode> inputNode(udev_device* device);

// What a device's capability bitmaps say it is, as its sysfs entries under the inputN device
// write them ("capabilities/ev", "capabilities/key", "capabilities/rel", "capabilities/abs":
// hexadecimal words, the most significant first). The same tests udev's input_id makes, so a
// device the kernel has just announced can be told before udev has run any rule.
struct Capabilities {
    std::string ev, key, rel, abs;
};
struct Kinds {
    bool mouse = false;
    bool touchpad = false;
    bool keyboard = false;
    bool operator==(const Kinds&) const = default;
};
[[nodiscard]] Kinds classify(const Capabilities& capabilities);

// The event node of a device the kernel announced (a uevent, before udev's rules), told from
// its capabilities; none for any other device.
[[nodiscard]] std::optional<InputNode> announcedNode(udev_device* device);
// Every input event node udev knows.
[[nodiscard]] std::vector<InputNode> inputNodes(udev* context);

// A monitor of the input devices announced by udev ("udev", after its rules) or by the kernel
// ("kernel"), none when it cannot be had.
[[nodiscard]] udev_monitor* inputMonitor(udev* context, const char* source = "udev");
// Whether an input device came, went or changed since last asked; true without a monitor.
[[nodiscard]] bool devicesChanged(udev_monitor* monitor);

// The user's keyboards, opened read only for their key state and never grabbed.
class Keyboards {
public:
    Keyboards() = default;
    Keyboards(const Keyboards&) = delete;
    Keyboards& operator=(const Keyboards&) = delete;
    ~Keyboards();

    // Opens the keyboards among the nodes, closing those no longer there.
    void refresh(const std::vector<InputNode>& nodes);
    // The modifier flags held on any of them now.
    [[nodiscard]] std::uint64_t flags() const;
    [[nodiscard]] std::size_t count() const { return open_.size(); }
    // Gives every keyboard up for good (EVIOCREVOKE): its descriptor reads nothing more, even
    // where a copy of it lives on.
    void revoke();

private:
    struct Open {
        std::string devnode;
        int fd;
    };
    std::vector<Open> open_;
};

// The keys down on an event node's device now, none when it cannot be asked.
[[nodiscard]] std::optional<KeyBits> keysDown(int fd);

}  // namespace vostrel::evdev
