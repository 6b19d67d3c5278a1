#include "platform/evdev/uinput.hpp"

#include <libevdev/libevdev-uinput.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace vostrel::evdev {

std::unique_ptr<Uinput> Uinput::create(Descriptor uinput, const libevdev* description,
                                       std::string_view phys) {
    if (!uinput) return nullptr;
    const int fd = uinput.release();
    // Set on our own descriptor before the device is made: libevdev does not pass it on.
    const std::string path(phys);
    (void)ioctl(fd, UI_SET_PHYS, path.c_str());
    libevdev_uinput* device = nullptr;
    if (libevdev_uinput_create_from_device(description, fd, &device) < 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<Uinput>(new Uinput(device, fd));
}

Uinput::~Uinput() {
    libevdev_uinput_destroy(device_);
    ::close(fd_);
}

void Uinput::write(std::span<const input_event> events) const {
    const auto* bytes = reinterpret_cast<const char*>(events.data());
    std::size_t left = events.size_bytes();
    // uinput takes whole events; a signal may still cut the write short between two.
    while (left > 0) {
        const ssize_t written = ::write(fd_, bytes, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        left -= static_cast<std::size_t>(written);
    }
}

const char* Uinput::devnode() const {
    return libevdev_uinput_get_devnode(device_);
}

}  // namespace vostrel::evdev
