#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/devices.hpp"

class QSocketNotifier;
struct udev;
struct udev_monitor;

namespace vostrel {

// The connected mice from udev: input devices marked ID_INPUT_MOUSE, touchpads left out,
// watched for arrival and removal. Main thread only (Qt event loop).
class UdevDevices final : public Devices {
public:
    UdevDevices();
    ~UdevDevices() override;
    UdevDevices(const UdevDevices&) = delete;
    UdevDevices& operator=(const UdevDevices&) = delete;

    void setChanged(Changed changed) override;
    void start() override;
    void read() override;
    void stop() override;

    // The product name of every connected mouse, absent where it has none.
    [[nodiscard]] std::vector<std::optional<std::string>> products() const;

private:
    void receive();

    Changed changed_;
    udev* udev_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vostrel
