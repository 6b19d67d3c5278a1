/*
 * Probes whether this process can write /dev/uinput and read the user's mice, and turns the result
 * into one sentence of advice. accessFacts opens each device and closes it at once, so the answer
 * reflects the permissions in force at that moment. accessProblem works on the facts alone and
 * names just the first obstacle it meets.
 */
#include "platform/evdev/access.hpp"

#include <fcntl.h>
#include <libudev.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/evdev/input_nodes.hpp"

namespace vostrel::evdev {

namespace {
constexpr const char* installRule =
    "install Vostrel’s udev rule (70-vostrel.rules, put in place by “cmake --install” or the "
    "package), then run “sudo udevadm trigger” or log in again, and click Check Again.";
}

std::optional<std::string> accessProblem(const AccessFacts& facts) {
    // accessFacts leaves both broker fields at their defaults, so this case arises only when a
    // caller has filled them in.
    if (facts.broker && !facts.brokerLinked)
        return "Vostrel Mouse lost its link to the input broker: restart Vostrel.";
    if (!facts.uinputExists)
        return "The uinput module is not loaded: run “sudo modprobe uinput” and click Check "
               "Again.";
    if (!facts.uinputWritable)
        return std::string("Vostrel Mouse may not write to /dev/uinput: ") + installRule;
    // One unreadable mouse is enough: two mice with one readable give 1 < 2. No mouse at all is
    // not a problem.
    if (facts.mice > 0 && facts.readableMice < facts.mice)
        return std::string("Vostrel Mouse may not read your mouse: ") + installRule;
    return std::nullopt;
}

AccessFacts accessFacts() {
    AccessFacts facts;
    struct stat status {};
    facts.uinputExists = ::stat("/dev/uinput", &status) == 0;
    if (facts.uinputExists) {
        const int fd = ::open("/dev/uinput", O_WRONLY | O_CLOEXEC);
        facts.uinputWritable = fd >= 0;
        if (fd >= 0) ::close(fd);
    }
    udev* context = udev_new();
    for (const auto& node : inputNodes(context)) {
        if (!isUserMouse(node.marks())) continue;
        ++facts.mice;
        const int fd = ::open(node.devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            ++facts.readableMice;
            ::close(fd);
        }
    }
    if (context) udev_unref(context);
    return facts;
}

}  // namespace vostrel::evdev
