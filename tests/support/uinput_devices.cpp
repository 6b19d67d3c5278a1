/*
 * Creates virtual input devices through libevdev's uinput support and reads event nodes back with
 * plain system calls. VirtualDevice turns a Description into a kernel device, waits for its node
 * to become readable and writes events to it in frames. EventReader opens such a node, and its
 * frame() and drain() are both loops over next(), which does the waiting. eventNode() finds the
 * node of a device created elsewhere by looking through sysfs. Failures are reported by return
 * value, in several cases with a text in error_.
 */
#include "uinput_devices.hpp"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

namespace vostrel::testing {

namespace {

// A code that libevdev has no name for is shown as its two numbers, type:code.
std::string codeName(std::uint16_t type, std::uint16_t code) {
    const char* name = libevdev_event_code_get_name(type, code);
    return name != nullptr ? name : std::to_string(type) + ":" + std::to_string(code);
}

}  // namespace

std::string describe(const InputEvent& event) {
    return codeName(event.type, event.code) + "=" + std::to_string(event.value);
}

// The text starts as "{", so a size above 1 means an event is already in it and a space is due. A
// press and release of BTN_SIDE gives "{BTN_SIDE=1 BTN_SIDE=0}".
std::string describe(const std::vector<InputEvent>& events) {
    std::string text = "{";
    for (const InputEvent& event : events) text += (text.size() > 1 ? " " : "") + describe(event);
    return text + "}";
}

bool uinputAvailable(std::string& why) {
    int fd = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("/dev/uinput cannot be opened (") + std::strerror(errno) +
              "); scripts/vm-test.sh runs this test in a virtual machine that has it";
        return false;
    }
    ::close(fd);
    return true;
}

std::string eventNode(const std::string& name, const std::string& phys,
                      std::chrono::milliseconds limit) {
    // A file that cannot be read gives an empty string, so an empty `phys` matches a device that
    // reports none.
    auto line = [](const std::filesystem::path& file) {
        std::string text;
        std::getline(std::ifstream(file), text);
        return text;
    };
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Devices may come and go while the directory is listed; an error opening it just leads to
        // another round until the limit.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", ignored)) {
            const std::string event = entry.path().filename().string();
            if (!event.starts_with("event")) continue;
            if (line(entry.path() / "device/name") != name) continue;
            if (line(entry.path() / "device/phys") != phys) continue;
            const std::string node = "/dev/input/" + event;
            if (::access(node.c_str(), R_OK) == 0) return node;
        }
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

VirtualDevice::Description VirtualDevice::mouse(std::string name) {
    Description made;
    made.name = std::move(name);
    // Both ends are included: 0x110 to 0x117, eight buttons.
    for (std::uint16_t button = BTN_LEFT; button <= BTN_TASK; ++button)
        made.codes.emplace_back(EV_KEY, button);
    for (std::uint16_t axis :
         {REL_X, REL_Y, REL_WHEEL, REL_HWHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES})
        made.codes.emplace_back(EV_REL, axis);
    return made;
}

VirtualDevice::Description VirtualDevice::keyboard(std::string name) {
    Description made;
    made.name = std::move(name);
    // Bus and product differ from the defaults that mouse() keeps, so the two kinds can be told
    // apart by their ids.
    made.bus = BUS_VIRTUAL;
    made.product = 0x9abc;
    for (std::uint16_t key = KEY_ESC; key <= KEY_MICMUTE; ++key)
        made.codes.emplace_back(EV_KEY, key);
    return made;
}

VirtualDevice::~VirtualDevice() {
    destroy();
}

bool VirtualDevice::create(const Description& wanted) {
    // Drops a device made earlier, so one object can be used for several devices in turn.
    destroy();
    libevdev* description = libevdev_new();
    libevdev_set_name(description, wanted.name.c_str());
    libevdev_set_id_bustype(description, wanted.bus);
    libevdev_set_id_vendor(description, wanted.vendor);
    libevdev_set_id_product(description, wanted.product);
    // The null last argument suits key and relative codes. Absolute axes would need their axis
    // data here, so a Description cannot carry them.
    for (auto [type, code] : wanted.codes)
        libevdev_enable_event_code(description, type, code, nullptr);
    int rc =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device_);
    // The description is only a template: the uinput device lives on without it, so it is freed on
    // success and failure alike.
    libevdev_free(description);
    if (rc < 0) {
        device_ = nullptr;
        error_ = "uinput device " + wanted.name + ": " + std::strerror(-rc);
        return false;
    }
    // The node exists at once; udev gives it its group a moment later.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // When this wait times out, device_ stays set and node_ empty; the device remains until
    // destroy(), the next create() or the destructor.
    for (;;) {
        const char* node = libevdev_uinput_get_devnode(device_);
        if (node != nullptr && ::access(node, R_OK) == 0) {
            node_ = node;
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            error_ = "uinput device " + wanted.name + ": no readable event node after 2 s";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void VirtualDevice::destroy() {
    if (device_ != nullptr) libevdev_uinput_destroy(device_);
    device_ = nullptr;
    node_.clear();
}

bool VirtualDevice::write(std::initializer_list<InputEvent> events) {
    return write(std::vector<InputEvent>(events));
}

// Stops at the first event that fails, without the closing SYN_REPORT; the events before it have
// already been written.
bool VirtualDevice::write(const std::vector<InputEvent>& events) {
    if (device_ == nullptr) return false;
    for (const InputEvent& event : events) {
        int rc = libevdev_uinput_write_event(device_, event.type, event.code, event.value);
        if (rc < 0) {
            error_ = "write " + describe(event) + ": " + std::strerror(-rc);
            return false;
        }
    }
    // Readers get the events as a frame once this report arrives, which is what
    // EventReader::frame() looks for.
    return libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0) == 0;
}

EventReader::~EventReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool EventReader::open(const std::string& node) {
    // Non-blocking, so next() can try a read first and leave the waiting to poll with its own
    // deadline.
    fd_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = node + ": " + std::strerror(errno);
        return false;
    }
    int clock = CLOCK_MONOTONIC;
    ::ioctl(fd_, EVIOCSCLOCKID, &clock);
    return true;
}

int EventReader::grab() {
    // Any non-null argument takes the grab and null gives it back. A grab held by another reader
    // shows up as EBUSY.
    return ::ioctl(fd_, EVIOCGRAB, reinterpret_cast<void*>(1)) == 0 ? 0 : errno;
}

int EventReader::ungrab() {
    return ::ioctl(fd_, EVIOCGRAB, nullptr) == 0 ? 0 : errno;
}

// The kernel fills one bit per key code. BTN_LEFT, 272, is bit 0 of byte 34. `code` must not
// exceed KEY_MAX, the last bit the array holds.
bool EventReader::held(std::uint16_t code) const {
    unsigned char bits[KEY_MAX / 8 + 1] = {};
    if (::ioctl(fd_, EVIOCGKEY(sizeof bits), bits) < 0) return false;
    return ((bits[code / 8] >> (code % 8)) & 1) != 0;
}

EventReader::Read EventReader::next(input_event& event, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ssize_t n = ::read(fd_, &event, sizeof event);
        if (n == static_cast<ssize_t>(sizeof event)) return Read::Event;
        // The device was unplugged, which tests may expect, so it is kept apart from Failed and
        // sets no error text.
        if (n < 0 && errno == ENODEV) return Read::Gone;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error_ = std::string("read: ") + std::strerror(errno);
            return Read::Failed;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return Read::Timeout;
        pollfd wait{.fd = fd_, .events = POLLIN, .revents = 0};
        // The cast above cuts off part milliseconds: with 0.4 ms left the count is 0, and polling
        // with 0 would return at once. Adding one rounds the wait up instead. A wake-up or an
        // interrupted poll goes back to the read.
        if (::poll(&wait, 1, static_cast<int>(left.count()) + 1) == 0) return Read::Timeout;
    }
}

// The timeout starts afresh for each event, not once for the frame. If it runs out halfway, the
// events read so far are dropped, so a partial frame is not mistaken for a whole one.
std::vector<InputEvent> EventReader::frame(std::chrono::milliseconds timeout) {
    std::vector<InputEvent> events;
    input_event event{};
    while (next(event, timeout) == Read::Event) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) return events;
        events.push_back({event.type, event.code, event.value});
    }
    return {};
}

// `quiet` is counted anew from each event, reports included. Unlike frame(), this returns what it
// has gathered when the device goes away or a read fails.
std::vector<InputEvent> EventReader::drain(std::chrono::milliseconds quiet) {
    std::vector<InputEvent> events;
    input_event event{};
    while (next(event, quiet) == Read::Event)
        if (!(event.type == EV_SYN && event.code == SYN_REPORT))
            events.push_back({event.type, event.code, event.value});
    return events;
}

}  // namespace vostrel::testing
