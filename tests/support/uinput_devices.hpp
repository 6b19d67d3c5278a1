#pragma once

#include <linux/input.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

struct libevdev_uinput;
struct udev;
struct udev_monitor;

namespace vostrel::testing {

// Real input devices for tests, made through /dev/uinput, and readers of their event nodes.
// The build machine's kernel may have no uinput: such tests call uinputAvailable() first and
// skip; scripts/vm-test.sh runs them (ctest label `vm`) in a virtual machine that has it.
//
//     VirtualDevice mouse;
//     ASSERT_TRUE(mouse.create(VirtualDevice::mouse("Test Mouse"))) << mouse.error();
//     EventReader reader;
//     ASSERT_TRUE(reader.open(mouse.node())) << reader.error();
//     mouse.write({{EV_KEY, BTN_SIDE, 1}});
//     reader.frame(1s)  ->  {{EV_KEY, BTN_SIDE, 1}}
//
// Link the CMake target vostrel_uinput_devices (defined in tests/vm).

struct InputEvent {
    std::uint16_t type = 0;
    std::uint16_t code = 0;
    std::int32_t value = 0;
    friend bool operator==(const InputEvent&, const InputEvent&) = default;
};
std::string describe(const InputEvent& event);
std::string describe(const std::vector<InputEvent>& events);

// True when this process may make uinput devices; otherwise false with the reason in `why`.
bool uinputAvailable(std::string& why);

class VirtualDevice {
public:
    struct Description {
        std::string name;
        std::uint16_t bus = BUS_USB;
        std::uint16_t vendor = 0x1234;
        std::uint16_t product = 0x5678;
        std::vector<std::pair<std::uint16_t, std::uint16_t>> codes;  // type, code
    };
    // A mouse with BTN_LEFT to BTN_TASK, motion and both wheels with their high-resolution
    // twins; a keyboard with the keys from KEY_ESC to KEY_MICMUTE.
    static Description mouse(std::string name);
    static Description keyboard(std::string name);

    VirtualDevice() = default;
    VirtualDevice(const VirtualDevice&) = delete;
    VirtualDevice& operator=(const VirtualDevice&) = delete;
    ~VirtualDevice();

    // Creates the device and waits until udev has made its event node readable: as long as
    // udev takes, failing at once when it has handled the node and left it unreadable.
    [[nodiscard]] bool create(const Description& wanted);
    // Unplugs the device. Safe to call twice.
    void destroy();

    // Writes the events and a SYN_REPORT after them: one frame.
    bool write(std::initializer_list<InputEvent> events);
    bool write(const std::vector<InputEvent>& events);

    [[nodiscard]] const std::string& node() const { return node_; }  // /dev/input/eventN
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    libevdev_uinput* device_ = nullptr;
    std::string node_;
    std::string error_;
};

// The event node of an input device made by someone else (the engine's clone of a mouse, its
// keyboard), by name and physical path, once udev has made it readable; empty when none appears
// within `limit` or udev leaves it unreadable.
std::string eventNode(const std::string& name, const std::string& phys,
                      std::chrono::milliseconds limit);

// udev's word of the input devices that arrive, listened for from its making on.
class UdevWord {
public:
    UdevWord();
    ~UdevWord();
    UdevWord(const UdevWord&) = delete;
    UdevWord& operator=(const UdevWord&) = delete;

    // When udev told of the event node's arrival (after its rules), waiting for that up to
    // `limit`; none if it has not.
    std::optional<std::chrono::steady_clock::time_point> added(const std::string& node,
                                                              std::chrono::milliseconds limit);

private:
    udev* udev_;
    udev_monitor* monitor_;
    std::optional<std::chrono::steady_clock::time_point> told_;
    std::string syspath_;
};

// A reader of one event node, non-blocking, with kernel time stamps on CLOCK_MONOTONIC. It
// does not grab unless asked to.
class EventReader {
public:
    enum class Read { Event, Timeout, Gone, Failed };

    EventReader() = default;
    EventReader(const EventReader&) = delete;
    EventReader& operator=(const EventReader&) = delete;
    ~EventReader();

    [[nodiscard]] bool open(const std::string& node);
    // EVIOCGRAB; 0 when it holds the grab, the errno otherwise.
    int grab();
    int ungrab();
    // Whether the kernel reports `code` held on this device (EVIOCGKEY).
    [[nodiscard]] bool held(std::uint16_t code) const;

    // The next event, waiting up to `timeout`.
    Read next(input_event& event, std::chrono::milliseconds timeout);
    // The events up to the next SYN_REPORT, without it; empty on timeout or when gone.
    std::vector<InputEvent> frame(std::chrono::milliseconds timeout);
    // Every event (SYN_REPORT left out) until none comes for `quiet`.
    std::vector<InputEvent> drain(std::chrono::milliseconds quiet);

    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    std::string error_;
};

}  // namespace vostrel::testing
