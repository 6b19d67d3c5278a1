#include "platform/broker/udev_devices.hpp"

#include <fcntl.h>
#include <libudev.h>
#include <linux/input.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/broker/node_check.hpp"
#include "platform/broker/session.hpp"
#include "platform/evdev/input_nodes.hpp"

namespace vostrel::broker {
namespace {

// The misc device's minor of /dev/uinput.
constexpr unsigned uinputMinor = 223;

std::string attribute(udev_device* device, const char* name) {
    const char* value = device ? udev_device_get_sysattr_value(device, name) : nullptr;
    std::string text = value ? value : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

NodeFacts factsOf(udev_device* device) {
    NodeFacts facts;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(device)) {
        const char* value = udev_list_entry_get_value(entry);
        facts.properties[udev_list_entry_get_name(entry)] = value ? value : "";
    }
    udev_device* parent = udev_device_get_parent_with_subsystem_devtype(device, "input", nullptr);
    facts.name = attribute(parent, "name");
    facts.phys = attribute(parent, "phys");
    return facts;
}

class UdevDevices final : public Devices {
public:
    UdevDevices()
        : context_(udev_new()),
          monitor_(evdev::inputMonitor(context_)),
          active_(sessionInFront()),
          watch_(watchSessions()) {
        // Watching before listing, so that no keyboard arrives unseen in between; none is
        // opened while another session is in front.
        if (active_) keyboards_.refresh(evdev::inputNodes(context_));
    }
    ~UdevDevices() override {
        if (watch_ >= 0) ::close(watch_);
        if (monitor_) udev_monitor_unref(monitor_);
        if (context_) udev_unref(context_);
    }
    UdevDevices(const UdevDevices&) = delete;
    UdevDevices& operator=(const UdevDevices&) = delete;

    Descriptor openMouse(std::uint32_t number, Status& status) override {
        status = Status::refused;
        // Opened first and checked after: the check then speaks of the very device the
        // descriptor reads, whatever came and went at that node in between.
        const std::string path = "/dev/input/event" + std::to_string(number);
        Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
        if (!fd) {
            status = Status::failed;
            return {};
        }
        struct stat node {};
        if (::fstat(fd.get(), &node) != 0 || !S_ISCHR(node.st_mode) ||
            major(node.st_rdev) != INPUT_MAJOR || !context_)
            return {};
        udev_device* device = udev_device_new_from_devnum(context_, 'c', node.st_rdev);
        if (!device) return {};
        const NodeVerdict verdict = checkMouseNode(factsOf(device), number);
        udev_device_unref(device);
        if (verdict != NodeVerdict::mouse) return {};
        status = Status::ok;
        // A copy is kept, to revoke what the engine holds when the session leaves the front:
        // one per mouse, the newest (the engine asks again only once it let go of the last),
        // and none of a mouse that is gone.
        std::erase_if(given_, [&](const Given& mouse) {
            int version = 0;
            return mouse.device == node.st_rdev ||
                   ioctl(mouse.fd.get(), EVIOCGVERSION, &version) != 0;
        });
        given_.push_back({node.st_rdev, Descriptor(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3))});
        return fd;
    }

    Descriptor openUinput() override {
        Descriptor fd(::open("/dev/uinput", O_RDWR | O_CLOEXEC | O_NOFOLLOW));
        struct stat node {};
        if (!fd || ::fstat(fd.get(), &node) != 0 || !S_ISCHR(node.st_mode) ||
            major(node.st_rdev) != MISC_MAJOR || minor(node.st_rdev) != uinputMinor)
            return {};
        return fd;
    }

    std::uint8_t modifiers() override {
        followKeyboards();
        return bitsOf(keyboards_.flags());
    }

    Answer access() override {
        Answer answer{Kind::access, Status::ok, 0, 0};
        struct stat status {};
        if (::stat("/dev/uinput", &status) == 0) answer.bits |= uinputExistsBit;
        if (openUinput()) answer.bits |= uinputWritableBit;
        if (active_) answer.bits |= sessionActiveBit;
        std::uint32_t mice = 0;
        for (const auto& node : evdev::inputNodes(context_))
            if (isUserMouse(node.marks())) ++mice;
        // No keyboard is opened while another session is in front.
        if (active_) followKeyboards();
        answer.value = (mice & 0xFFFF) | static_cast<std::uint32_t>(keyboards_.count()) << 16;
        return answer;
    }

    bool active() override { return active_; }

    int watch() override { return watch_; }

    void watched() override {
        drainSessionWatch(watch_);
        const bool now = sessionInFront();
        if (active_ && !now) {
            keyboards_.revoke();
            for (const auto& mouse : given_) (void)ioctl(mouse.fd.get(), EVIOCREVOKE, nullptr);
            given_.clear();
        }
        if (!active_ && now) keyboards_.refresh(evdev::inputNodes(context_));
        active_ = now;
    }

private:
    void followKeyboards() {
        if (evdev::devicesChanged(monitor_)) keyboards_.refresh(evdev::inputNodes(context_));
    }

    udev* context_;
    udev_monitor* monitor_;
    evdev::Keyboards keyboards_;
    bool active_;
    int watch_;
    struct Given {
        dev_t device;
        Descriptor fd;
    };
    std::vector<Given> given_;  // copies of the mice handed out
};

}  // namespace

std::unique_ptr<Devices> machineDevices() {
    return std::make_unique<UdevDevices>();
}

}  // namespace vostrel::broker
