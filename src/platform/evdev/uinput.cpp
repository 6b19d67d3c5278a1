#include "platform/evdev/uinput.hpp"

#include <fcntl.h>
#include <libevdev/libevdev-uinput.h>
#include <linux/uinput.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>

namespace vostrel::evdev {

std::unique_ptr<Uinput> Uinput::create(const libevdev* description, std::string_view phys) {
    const int fd = ::open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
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

void Uinput::write(unsigned type, unsigned code, int value) const {
    (void)libevdev_uinput_write_event(device_, type, code, value);
}

const char* Uinput::devnode() const {
    return libevdev_uinput_get_devnode(device_);
}

}  // namespace vostrel::evdev
