#pragma once

#include <memory>

#include "platform/broker/server.hpp"

namespace vostrel::broker {

// The machine's devices as the broker sees them: nodes checked through udev after they are
// opened, the keyboards held here for their modifiers only.
[[nodiscard]] std::unique_ptr<Devices> machineDevices();

}  // namespace vostrel::broker
