/*
 * Makes virtual input devices through uinput, waits until udev has opened their event nodes to
 * this process, and reads events back from those nodes. create() and eventNode() each start a udev
 * listener before they make or look for a device, then hand it the device's sysfs path and node to
 * wait on. What VirtualDevice writes comes out of an EventReader opened on its node, with
 * SYN_REPORT closing each frame. UdevWord keeps a listener of its own and notes when it read of a
 * node's arrival.
 */
#include "uinput_devices.hpp"

#include <fcntl.h>
#include <grp.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <libudev.h>
#include <poll.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace vostrel::testing {

namespace {

// A pair libevdev has no name for is given as numbers: type 30 with code 7 reads "30:7".
std::string codeName(std::uint16_t type, std::uint16_t code) {
    const char* name = libevdev_event_code_get_name(type, code);
    return name != nullptr ? name : std::to_string(type) + ":" + std::to_string(code);
}

// Owner, group and mode of a node, for messages: "root:input 0660".
std::string ownership(const std::string& node) {
    struct stat info {};
    // Every stat failure reads as gone; the errno text tells a missing node from a forbidden path.
    if (::stat(node.c_str(), &info) != 0) return std::string("gone (") + std::strerror(errno) + ")";
    const passwd* user = ::getpwuid(info.st_uid);
    const group* team = ::getgrgid(info.st_gid);
    char mode[8];
    // The mask drops the file type: a character device's 020660 prints as "0660".
    std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
    return (user != nullptr ? user->pw_name : std::to_string(info.st_uid)) + ":" +
           (team != nullptr ? team->gr_name : std::to_string(info.st_gid)) + " " + mode;
}

// Listens from before a device is made, so that udev's word on its event node cannot be missed:
// once udev has handled the node its rules ran, and the group and mode they give are in place.
class UdevHandled {
public:
    // The "udev" source carries events after the rules have run; the "kernel" source would report
    // the node too early.
    UdevHandled()
        : udev_(udev_new(), udev_unref),
          monitor_(udev_ ? udev_monitor_new_from_netlink(udev_.get(), "udev") : nullptr,
                   udev_monitor_unref) {
        if (!monitor_) return;
        udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "input", nullptr);
        // A monitor that cannot receive is dropped, so await() returns at once instead of waiting
        // on a silent socket.
        if (udev_monitor_enable_receiving(monitor_.get()) < 0) monitor_.reset();
    }

    // Waits until the node at `syspath` (/sys/devices/.../eventN) can be read. Not on a clock:
    // it ends when the node is readable, when udev has handled it and it is not (or no udev
    // runs), or when udev's queue has stood empty for a long while without word of it. "" or
    // why not.
    std::string await(const std::string& syspath, const std::string& node) {
        using Clock = std::chrono::steady_clock;
        // The time udev may sit idle with the node's event still unread in its socket.
        constexpr auto idleLimit = std::chrono::seconds(10);
        std::unique_ptr<udev_queue, decltype(&udev_queue_unref)> queue(
            udev_ ? udev_queue_new(udev_.get()) : nullptr, udev_queue_unref);
        auto idleSince = Clock::now();
        bool handled = false;
        for (;;) {
            // Tested first in every round, so a node that is already readable needs no udev, and
            // one that udev has just handled gets a last look before the failure below.
            if (::access(node.c_str(), R_OK) == 0) return {};
            if (!monitor_ || !queue || udev_queue_get_udev_is_active(queue.get()) == 0)
                return node + " is " + ownership(node) + " and no udev runs to change that";
            if (handled) return "udev handled " + node + ", and it is " + ownership(node);
            // A busy queue restarts the count. If it was last seen busy 30 s into the wait, the
            // idle failure comes only after 40 s.
            if (udev_queue_get_queue_is_empty(queue.get()) == 0) idleSince = Clock::now();
            if (Clock::now() - idleSince > idleLimit)
                return "udev sat idle for 10 s without handling " + node + ", which is " +
                       ownership(node);
            // The 100 ms timeout lets the checks above run again even when no message comes.
            pollfd ready{.fd = udev_monitor_get_fd(monitor_.get()), .events = POLLIN, .revents = 0};
            ::poll(&ready, 1, 100);
            // One wake-up may stand for several messages, so the socket is emptied; each device
            // received is a reference to give back.
            while (udev_device* device = udev_monitor_receive_device(monitor_.get())) {
                const char* path = udev_device_get_syspath(device);
                const char* action = udev_device_get_action(device);
                // A "remove" is word of a device that has left the same path, not of rules run for
                // this one.
                if (path != nullptr && syspath == path && action != nullptr &&
                    std::strcmp(action, "remove") != 0)
                    handled = true;
                udev_device_unref(device);
            }
        }
    }

private:
    // Declared before monitor_, which is built from it and must be released first.
    std::unique_ptr<udev, decltype(&udev_unref)> udev_;
    std::unique_ptr<udev_monitor, decltype(&udev_monitor_unref)> monitor_;
};

}  // namespace

std::string describe(const InputEvent& event) {
    return codeName(event.type, event.code) + "=" + std::to_string(event.value);
}

std::string describe(const std::vector<InputEvent>& events) {
    std::string text = "{";
    // A size above 1 means that something follows the brace, so the text is "{REL_X=5 REL_Y=-2}",
    // or "{}" for no events.
    for (const InputEvent& event : events) text += (text.size() > 1 ? " " : "") + describe(event);
    return text + "}";
}

// Opens the node for reading and writing and closes it again, so permission counts as well as
// presence. `why` is untouched on success.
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
    // getline strips the newline that ends a sysfs attribute. A file that cannot be read gives "",
    // which matches only an empty name or phys.
    auto line = [](const std::filesystem::path& file) {
        std::string text;
        std::getline(std::ifstream(file), text);
        return text;
    };
    // Made before the first scan, so that word on a node that appears during the search is kept in
    // the socket.
    UdevHandled udev;
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::error_code ignored;
        // If the folder cannot be opened the range is empty, and the search goes on until the
        // deadline.
        for (const auto& entry : std::filesystem::directory_iterator("/sys/class/input", ignored)) {
            const std::string event = entry.path().filename().string();
            if (!event.starts_with("event")) continue;
            if (line(entry.path() / "device/name") != name) continue;
            if (line(entry.path() / "device/phys") != phys) continue;
            // There: from now on udev, not the limit, says how long its node takes.
            const std::string node = "/dev/input/" + event;
            // The entries here are symbolic links, while udev names devices by their resolved
            // /sys/devices path.
            const auto syspath = std::filesystem::canonical(entry.path(), ignored);
            return udev.await(syspath.string(), node).empty() ? node : std::string();
        }
        // Checked after a scan, so even a limit of zero looks once.
        if (std::chrono::steady_clock::now() > deadline) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

VirtualDevice::Description VirtualDevice::mouse(std::string name) {
    Description made;
    made.name = std::move(name);
    // Relies on the button codes being consecutive: 0x110 to 0x117, eight buttons. The kernel
    // drops events whose code a device has not enabled.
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
    // Bus and product differ from the defaults that mouse() keeps, so the two can be told apart by
    // their ids.
    made.bus = BUS_VIRTUAL;
    made.product = 0x9abc;
    for (std::uint16_t key = KEY_ESC; key <= KEY_MICMUTE; ++key)
        made.codes.emplace_back(EV_KEY, key);
    return made;
}

VirtualDevice::~VirtualDevice() {
    destroy();
}

// Replaces any device this object already holds. The libevdev description is only a template and
// is freed once the uinput device has been made from it.
bool VirtualDevice::create(const Description& wanted) {
    destroy();
    libevdev* description = libevdev_new();
    libevdev_set_name(description, wanted.name.c_str());
    libevdev_set_id_bustype(description, wanted.bus);
    libevdev_set_id_vendor(description, wanted.vendor);
    libevdev_set_id_product(description, wanted.product);
    // Null data suits keys and relative axes; libevdev wants values with EV_ABS and EV_REP codes.
    for (auto [type, code] : wanted.codes)
        libevdev_enable_event_code(description, type, code, nullptr);
    // Must listen before the next call, or udev could handle the node unheard.
    UdevHandled udev;
    int rc =
        libevdev_uinput_create_from_device(description, LIBEVDEV_UINPUT_OPEN_MANAGED, &device_);
    libevdev_free(description);
    if (rc < 0) {
        device_ = nullptr;
        error_ = "uinput device " + wanted.name + ": " + std::strerror(-rc);
        return false;
    }
    // The node exists at once; udev gives it its group and mode when its rules have run.
    const char* node = libevdev_uinput_get_devnode(device_);
    const char* syspath = libevdev_uinput_get_syspath(device_);
    // From here on a failure leaves the device plugged in with node_ empty, until destroy(), the
    // destructor or another create().
    if (node == nullptr || syspath == nullptr) {
        error_ = "uinput device " + wanted.name + ": no event node";
        return false;
    }
    // libevdev gives the parent's path: ".../input/input7" with "/dev/input/event5" makes
    // ".../input/input7/event5", the path udev reports.
    const std::string eventSyspath =
        std::string(syspath) + "/" + std::filesystem::path(node).filename().string();
    if (std::string why = udev.await(eventSyspath, node); !why.empty()) {
        error_ = "uinput device " + wanted.name + ": " + why;
        return false;
    }
    node_ = node;
    return true;
}

// Leaves error_ alone, so the reason for an earlier failure can still be read.
void VirtualDevice::destroy() {
    if (device_ != nullptr) libevdev_uinput_destroy(device_);
    device_ = nullptr;
    node_.clear();
}

bool VirtualDevice::write(std::initializer_list<InputEvent> events) {
    return write(std::vector<InputEvent>(events));
}

// Stops at the first event refused, without a SYN_REPORT; the events before it then stay in an
// unfinished frame.
bool VirtualDevice::write(const std::vector<InputEvent>& events) {
    if (device_ == nullptr) return false;
    for (const InputEvent& event : events) {
        int rc = libevdev_uinput_write_event(device_, event.type, event.code, event.value);
        if (rc < 0) {
            error_ = "write " + describe(event) + ": " + std::strerror(-rc);
            return false;
        }
    }
    // evdev hands events to readers only once the SYN_REPORT arrives.
    return libevdev_uinput_write_event(device_, EV_SYN, SYN_REPORT, 0) == 0;
}

// Reads nothing yet: messages gather in the monitor's socket until added() empties it.
UdevWord::UdevWord()
    : udev_(udev_new()),
      monitor_(udev_ ? udev_monitor_new_from_netlink(udev_, "udev") : nullptr) {
    if (!monitor_) return;
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr);
    udev_monitor_enable_receiving(monitor_);
}

UdevWord::~UdevWord() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

// Remembers the time for the last node asked about, so asking again gives the same answer.
// Messages on other devices are read and dropped along the way.
std::optional<std::chrono::steady_clock::time_point> UdevWord::added(
    const std::string& node, std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    // By its device's path: word of a device gone from the same node may still be on its way.
    std::error_code ignored;
    // A node that is already gone gives an empty path, which no message matches.
    const std::string syspath =
        std::filesystem::canonical(
            "/sys/class/input/" + std::filesystem::path(node).filename().string(), ignored)
            .string();
    if (syspath != syspath_) told_.reset();
    syspath_ = syspath;
    const auto end = Clock::now() + limit;
    while (monitor_) {
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            const char* path = udev_device_get_syspath(device);
            const char* action = udev_device_get_action(device);
            // Only the first "add" counts, stamped with the moment it is read here.
            if (!told_ && path && action && syspath == path && std::strcmp(action, "add") == 0)
                told_ = Clock::now();
            udev_device_unref(device);
        }
        if (told_ || Clock::now() >= end) break;
        pollfd ready{.fd = udev_monitor_get_fd(monitor_), .events = POLLIN, .revents = 0};
        ::poll(&ready, 1, 10);
    }
    return told_;
}

EventReader::~EventReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool EventReader::open(const std::string& node) {
    fd_ = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = node + ": " + std::strerror(errno);
        return false;
    }
    // Puts event times on the clock that steady_clock uses on Linux, so the two can be compared.
    int clock = CLOCK_MONOTONIC;
    ::ioctl(fd_, EVIOCSCLOCKID, &clock);
    return true;
}

// The argument itself is the switch, not an address: non-zero grabs, null releases. EBUSY means
// another reader holds the grab.
int EventReader::grab() {
    return ::ioctl(fd_, EVIOCGRAB, reinterpret_cast<void*>(1)) == 0 ? 0 : errno;
}

int EventReader::ungrab() {
    return ::ioctl(fd_, EVIOCGRAB, nullptr) == 0 ? 0 : errno;
}

bool EventReader::held(std::uint16_t code) const {
    // One bit per key code, 96 bytes for codes up to KEY_MAX. BTN_SIDE, 275, is bit 3 of byte 34.
    // `code` must not exceed KEY_MAX.
    unsigned char bits[KEY_MAX / 8 + 1] = {};
    if (::ioctl(fd_, EVIOCGKEY(sizeof bits), bits) < 0) return false;
    return ((bits[code / 8] >> (code % 8)) & 1) != 0;
}

EventReader::Read EventReader::next(input_event& event, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Read before looking at the clock, so an event already queued is returned even with a
        // zero timeout.
        ssize_t n = ::read(fd_, &event, sizeof event);
        if (n == static_cast<ssize_t>(sizeof event)) return Read::Event;
        if (n < 0 && errno == ENODEV) return Read::Gone;
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            error_ = std::string("read: ") + std::strerror(errno);
            return Read::Failed;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() < 0) return Read::Timeout;
        pollfd wait{.fd = fd_, .events = POLLIN, .revents = 0};
        // The cast cuts 0.4 ms down to 0; adding 1 makes poll sleep instead of spinning. Any other
        // result goes back to read(), which tells the cause.
        if (::poll(&wait, 1, static_cast<int>(left.count()) + 1) == 0) return Read::Timeout;
    }
}

// The timeout runs anew for each event, not for the whole frame. A frame cut short is discarded,
// and a lone SYN_REPORT also gives an empty result.
std::vector<InputEvent> EventReader::frame(std::chrono::milliseconds timeout) {
    std::vector<InputEvent> events;
    input_event event{};
    while (next(event, timeout) == Read::Event) {
        if (event.type == EV_SYN && event.code == SYN_REPORT) return events;
        events.push_back({event.type, event.code, event.value});
    }
    return {};
}

// Frames run together here. A device that goes away or a failed read ends it just as quiet does.
std::vector<InputEvent> EventReader::drain(std::chrono::milliseconds quiet) {
    std::vector<InputEvent> events;
    input_event event{};
    while (next(event, quiet) == Read::Event)
        if (!(event.type == EV_SYN && event.code == SYN_REPORT))
            events.push_back({event.type, event.code, event.value});
    return events;
}

}  // namespace vostrel::testing
