#include "platform/evdev/input_nodes.hpp"

#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

namespace vostrel::evdev {
namespace {

bool isSet(udev_device* device, const char* property) {
    const char* value = udev_device_get_property_value(device, property);
    return value && std::string_view(value) == "1";
}

std::string attribute(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    std::string text = value ? value : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<InputNode> inputNode(udev_device* device) {
    const char* sysname = udev_device_get_sysname(device);
    const char* devnode = udev_device_get_devnode(device);
    if (!sysname || !devnode || std::strncmp(sysname, "event", 5) != 0) return std::nullopt;
    // Name and physical path belong to the inputN device above the node.
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr);
    InputNode node;
    node.devnode = devnode;
    node.name = attribute(parent, "name");
    node.phys = attribute(parent, "phys");
    node.mouse = isSet(device, "ID_INPUT_MOUSE");
    node.touchpad = isSet(device, "ID_INPUT_TOUCHPAD");
    node.keyboard = isSet(device, "ID_INPUT_KEYBOARD");
    return node;
}

std::vector<InputNode> inputNodes(udev* context) {
    std::vector<InputNode> nodes;
    if (!context) return nodes;
    udev_enumerate* enumerate = udev_enumerate_new(context);
    if (!enumerate) return nodes;
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device =
            udev_device_new_from_syspath(context, udev_list_entry_get_name(entry));
        if (!device) continue;
        if (auto node = inputNode(device)) nodes.push_back(std::move(*node));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

udev_monitor* inputMonitor(udev* context) {
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, "udev") : nullptr;
    if (monitor &&
        (udev_monitor_filter_add_match_subsystem_devtype(monitor, "input", nullptr) < 0 ||
         udev_monitor_enable_receiving(monitor) < 0)) {
        udev_monitor_unref(monitor);
        return nullptr;
    }
    return monitor;
}

bool devicesChanged(udev_monitor* monitor) {
    if (!monitor) return true;
    bool changed = false;
    errno = 0;
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        changed = true;
        udev_device_unref(device);
    }
    // Anything but an empty queue (news lost when the queue overflowed) may hide a change.
    return changed || (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::optional<KeyBits> keysDown(int fd) {
    KeyBits keys{};
    if (ioctl(fd, EVIOCGKEY(sizeof keys), keys.data()) < 0) return std::nullopt;
    return keys;
}

Keyboards::~Keyboards() {
    for (const auto& keyboard : open_) ::close(keyboard.fd);
}

void Keyboards::refresh(const std::vector<InputNode>& nodes) {
    std::vector<Open> kept;
    for (const auto& node : nodes) {
        if (!isUserKeyboard(node.marks())) continue;
        auto it = std::find_if(open_.begin(), open_.end(),
                               [&](const Open& open) { return open.devnode == node.devnode; });
        // A node of a keyboard that went may already be another's: the old descriptor then
        // answers nothing, and the node is opened afresh.
        int version = 0;
        if (it != open_.end() && ioctl(it->fd, EVIOCGVERSION, &version) == 0) {
            kept.push_back(*it);
            open_.erase(it);
            continue;
        }
        const int fd = ::open(node.devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) kept.push_back({node.devnode, fd});
    }
    for (const auto& gone : open_) ::close(gone.fd);
    open_ = std::move(kept);
}

void Keyboards::revoke() {
    for (const auto& keyboard : open_) {
        (void)ioctl(keyboard.fd, EVIOCREVOKE, nullptr);
        ::close(keyboard.fd);
    }
    open_.clear();
}

std::uint64_t Keyboards::flags() const {
    std::uint64_t flags = 0;
    for (const auto& keyboard : open_)
        if (auto keys = keysDown(keyboard.fd)) flags |= modifierFlags(*keys);
    return flags;
}

}  // namespace vostrel::evdev
