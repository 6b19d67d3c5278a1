/*
 * Finds the event nodes of the input devices through udev, tells mice, touchpads and keyboards
 * apart, and reads which keys are down. A node is told in one of two ways: inputNode takes the
 * properties udev's rules have set, while announcedNode has classify judge the sysfs bitmaps. A
 * list of nodes, such as inputNodes makes, goes to Keyboards::refresh, which keeps the descriptors
 * that flags then asks. devicesChanged empties a monitor's queue, so a caller can list the devices
 * again only after news.
 */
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
#include <vector>

namespace vostrel::evdev {
namespace {

// Only the exact value "1" counts; a property udev has not set comes back null and reads as false.
bool isSet(udev_device* device, const char* property) {
    const char* value = udev_device_get_property_value(device, property);
    return value && std::string_view(value) == "1";
}

std::string attribute(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    // Copied, because udev's text goes with the device; a null device or a missing attribute gives
    // an empty string.
    std::string text = value ? value : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// Bit `bit` of a sysfs bitmap: space-separated hexadecimal words of the machine's long, the
// last word holding bits 0 and up.
bool testBit(std::string_view bitmap, unsigned bit) {
    constexpr unsigned wordBits = sizeof(unsigned long) * 8;
    std::vector<std::string_view> words;
    while (!bitmap.empty()) {
        const auto space = bitmap.find(' ');
        const auto word = bitmap.substr(0, space);
        // Doubled or trailing spaces make no word, since an extra one would shift the count from
        // the end.
        if (!word.empty()) words.push_back(word);
        if (space == std::string_view::npos) break;
        bitmap.remove_prefix(space + 1);
    }
    // Words are counted from the end. With 64-bit longs BTN_MOUSE, code 272, is bit 16 of word 4,
    // so in "1f0000 0 0 0 0" it is found in the first word, and is set.
    const std::size_t index = bit / wordBits;
    // The kernel leaves out leading zero words, so a bitmap too short for the bit has it clear; an
    // empty one has every bit clear.
    if (index >= words.size()) return false;
    const std::string_view word = words[words.size() - 1 - index];
    unsigned long value = 0;
    for (const char c : word) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<unsigned long>(digit);
    }
    return (value >> (bit % wordBits) & 1ul) != 0;
}

}  // namespace

Kinds classify(const Capabilities& capabilities) {
    const auto key = [&](unsigned code) { return testBit(capabilities.key, code); };
    Kinds kinds;
    const bool relative = testBit(capabilities.ev, EV_REL) && testBit(capabilities.rel, REL_X) &&
                          testBit(capabilities.rel, REL_Y);
    const bool absolute = testBit(capabilities.ev, EV_ABS) && testBit(capabilities.abs, ABS_X) &&
                          testBit(capabilities.abs, ABS_Y);
    const bool finger = key(BTN_TOOL_FINGER);
    // A pen tablet can report fingers too, so either pen key rules the touchpad out.
    const bool stylus = key(BTN_STYLUS) || key(BTN_TOOL_PEN);
    kinds.mouse = relative && key(BTN_MOUSE);
    kinds.touchpad = absolute && finger && !stylus;
    // udev's test for a full keyboard: every key from Escape to D (codes 1 to 31).
    bool keys = testBit(capabilities.ev, EV_KEY);
    // Stops at the first key missing, so a device with just a few buttons is soon told from a
    // keyboard.
    for (unsigned code = KEY_ESC; keys && code <= KEY_D; ++code) keys = key(code);
    kinds.keyboard = keys;
    return kinds;
}

namespace {

// An event node with its name and physical path, which belong to the inputN device above it;
// none for any other device. `parent` is that inputN device.
std::optional<InputNode> eventNode(udev_device* device, udev_device*& parent) {
    const char* sysname = udev_device_get_sysname(device);
    const char* devnode = udev_device_get_devnode(device);
    if (!sysname || !devnode || std::strncmp(sysname, "event", 5) != 0) return std::nullopt;
    // The parent belongs to `device` and lives only as long as it does, so nobody unrefs it.
    // Without a parent, name and phys stay empty.
    parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr);
    InputNode node;
    node.devnode = devnode;
    node.name = attribute(parent, "name");
    node.phys = attribute(parent, "phys");
    return node;
}

}  // namespace

std::optional<InputNode> announcedNode(udev_device* device) {
    udev_device* parent = nullptr;
    auto node = eventNode(device, parent);
    // The capabilities lie under the parent, so here a node without one is no use, while inputNode
    // still returns it.
    if (!node || !parent) return std::nullopt;
    // The four strings are matched by position alone: ev, key, rel, abs. Two swapped would still
    // compile.
    const Kinds kinds =
        classify({attribute(parent, "capabilities/ev"), attribute(parent, "capabilities/key"),
                  attribute(parent, "capabilities/rel"), attribute(parent, "capabilities/abs")});
    node->mouse = kinds.mouse;
    node->touchpad = kinds.touchpad;
    node->keyboard = kinds.keyboard;
    return node;
}

std::optional<InputNode> inputNode(udev_device* device) {
    udev_device* parent = nullptr;
    auto node = eventNode(device, parent);
    if (!node) return std::nullopt;
    // A node whose properties are not set yet is still returned, with all three kinds false.
    node->mouse = isSet(device, "ID_INPUT_MOUSE");
    node->touchpad = isSet(device, "ID_INPUT_TOUCHPAD");
    node->keyboard = isSet(device, "ID_INPUT_KEYBOARD");
    return node;
}

// A null context or a failed enumeration gives an empty list, which looks the same as a machine
// without input devices.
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
        // A device may go between the scan and this look at it; it is then left out.
        if (!device) continue;
        if (auto node = inputNode(device)) nodes.push_back(std::move(*node));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return nodes;
}

// The filter is set before receiving starts, so no other subsystem's news enters the queue. The
// caller owns the monitor returned.
udev_monitor* inputMonitor(udev* context, const char* source) {
    udev_monitor* monitor = context ? udev_monitor_new_from_netlink(context, source) : nullptr;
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
    // Cleared first, so that an error left by an earlier call is not taken for lost news.
    errno = 0;
    // Takes the whole queue, so a burst of events gives one true and the next call starts afresh.
    while (udev_device* device = udev_monitor_receive_device(monitor)) {
        changed = true;
        udev_device_unref(device);
    }
    // Anything but an empty queue (news lost when the queue overflowed) may hide a change.
    return changed || (errno != 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::optional<KeyBits> keysDown(int fd) {
    KeyBits keys{};
    // Success returns the number of bytes copied, not zero, so only a negative result is a
    // failure.
    if (ioctl(fd, EVIOCGKEY(sizeof keys), keys.data()) < 0) return std::nullopt;
    return keys;
}

Keyboards::~Keyboards() {
    for (const auto& keyboard : open_) ::close(keyboard.fd);
}

// Descriptors still good move from open_ to `kept`; whatever is left in open_ at the end has no
// use and is closed.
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
            // Erased at once, as `kept` now owns the descriptor and the closing loop below must
            // not reach it.
            open_.erase(it);
            continue;
        }
        const int fd = ::open(node.devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // A keyboard that cannot be opened is passed over, and tried again at the next refresh.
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
    // Emptied so that the destructor does not close the same numbers again, which may by then
    // belong to other files.
    open_.clear();
}

// Asks every open keyboard afresh and joins the answers: Control held on one and Shift on another
// give both flags. One that fails to answer adds nothing.
std::uint64_t Keyboards::flags() const {
    std::uint64_t flags = 0;
    for (const auto& keyboard : open_)
        if (auto keys = keysDown(keyboard.fd)) flags |= modifierFlags(*keys);
    return flags;
}

}  // namespace vostrel::evdev
