/*
 * Opens the device nodes directly in this process, and builds the access facts of the broker
 * variant from a single answer. The direct variant keeps its keyboards current through a udev
 * monitor, with one mutex over refreshes and modifier reads.
 */
#include "platform/evdev/input_access.hpp"

#include <fcntl.h>
#include <libudev.h>

namespace vostrel::evdev {

DirectAccess::DirectAccess() : context_(udev_new()), monitor_(inputMonitor(context_)) {
    // Watching before listing, so that no keyboard arrives unseen in between.
    keyboards_.refresh(inputNodes(context_));
}

DirectAccess::~DirectAccess() {
    if (monitor_) udev_monitor_unref(monitor_);
    if (context_) udev_unref(context_);
}

Descriptor DirectAccess::openMouse(const std::string& devnode) {
    // Non-blocking, because the tap reads each mouse until EAGAIN: a blocking read would hold up
    // its thread, and the other mice with it.
    return Descriptor(::open(devnode.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

Descriptor DirectAccess::openUinput() {
    return Descriptor(::open("/dev/uinput", O_RDWR | O_CLOEXEC));
}

std::uint64_t DirectAccess::heldModifiers() {
    std::lock_guard lock(mutex_);
    return keyboards_.flags();
}

void DirectAccess::follow() {
    std::lock_guard lock(mutex_);
    if (devicesChanged(monitor_)) keyboards_.refresh(inputNodes(context_));
}

AccessFacts BrokerAccess::facts() {
    AccessFacts facts;
    facts.broker = true;
    const auto answer = client_.ask({broker::Kind::access, 0});
    // With no answer, only `broker` has been set; the other facts keep their defaults.
    if (!answer) return facts;
    facts.brokerLinked = true;
    facts.uinputExists = (answer->bits & broker::uinputExistsBit) != 0;
    facts.uinputWritable = (answer->bits & broker::uinputWritableBit) != 0;
    // The broker opens every mouse it counts.
    facts.mice = static_cast<int>(answer->value & 0xFFFF);
    facts.readableMice = facts.mice;
    return facts;
}

InputAccess& directAccess() {
    static DirectAccess access;
    return access;
}

}  // namespace vostrel::evdev
