#include "platform/desktop/udev_devices.hpp"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstring>
#include <string_view>

#include "platform/own_devices.hpp"

namespace vostrel {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
    return text;
}

bool isSet(udev_device* device, const char* property) {
    const char* value = udev_device_get_property_value(device, property);
    return value && std::string_view(value) == "1";
}

// One entry per physical input device: the "inputN" node, not its event, mouse or joystick
// nodes, which carry the same marks.
bool isMouse(udev_device* device) {
    const char* name = udev_device_get_sysname(device);
    if (!name || std::strncmp(name, "input", 5) != 0) return false;
    const char* phys = udev_device_get_sysattr_value(device, "phys");
    const char* product = udev_device_get_sysattr_value(device, "name");
    // The evdev back end's clones of the mice, and its keyboard, are not the user's devices.
    return isUserMouse({isSet(device, "ID_INPUT_MOUSE"), isSet(device, "ID_INPUT_TOUCHPAD"), false,
                        phys ? trimmed(phys) : std::string_view{},
                        product ? trimmed(product) : std::string_view{}});
}

std::optional<std::string> productName(udev_device* device) {
    const char* name = udev_device_get_sysattr_value(device, "name");
    if (!name) return std::nullopt;
    std::string text(name);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

UdevDevices::UdevDevices() : changed_([](const std::string&) {}), udev_(udev_new()) {}

UdevDevices::~UdevDevices() {
    stop();
    if (udev_) udev_unref(udev_);
}

void UdevDevices::setChanged(Changed changed) {
    changed_ = std::move(changed);
}

void UdevDevices::start() {
    if (udev_ && !monitor_) {
        monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
        if (monitor_ &&
            udev_monitor_filter_add_match_subsystem_devtype(monitor_, "input", nullptr) >= 0 &&
            udev_monitor_enable_receiving(monitor_) >= 0) {
            notifier_ = std::make_unique<QSocketNotifier>(udev_monitor_get_fd(monitor_),
                                                          QSocketNotifier::Read);
            QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                             [this] { receive(); });
        } else if (monitor_) {
            // Without a monitor the first line still stands; it just never changes.
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    read();
}

void UdevDevices::stop() {
    notifier_.reset();
    if (monitor_) udev_monitor_unref(monitor_);
    monitor_ = nullptr;
}

void UdevDevices::receive() {
    // Every arrival or removal of a mouse is a cue for one full re-read; other input devices
    // (keyboards, touchpads, the mouse's own event nodes) are not.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const bool mouse = isMouse(device);
        udev_device_unref(device);
        if (mouse) read();
        if (!monitor_) return;  // stopped by whoever heard the line
    }
}

std::vector<std::optional<std::string>> UdevDevices::products() const {
    std::vector<std::optional<std::string>> products;
    if (!udev_) return products;
    udev_enumerate* enumerate = udev_enumerate_new(udev_);
    if (!enumerate) return products;
    udev_enumerate_add_match_subsystem(enumerate, "input");
    udev_enumerate_add_match_property(enumerate, "ID_INPUT_MOUSE", "1");
    udev_enumerate_scan_devices(enumerate);
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
        udev_device* device = udev_device_new_from_syspath(udev_, udev_list_entry_get_name(entry));
        if (!device) continue;
        if (isMouse(device)) products.push_back(productName(device));
        udev_device_unref(device);
    }
    udev_enumerate_unref(enumerate);
    return products;
}

void UdevDevices::read() {
    changed_(deviceLine(products()));
}

}  // namespace vostrel
