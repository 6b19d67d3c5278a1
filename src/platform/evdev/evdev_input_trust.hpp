#pragma once

#include <functional>

#include "platform/evdev/input_access.hpp"
#include "platform/input_trust.hpp"
#include "platform/sinks/sink_on_demand.hpp"

namespace vostrel::evdev {

// Trust on the evdev back end: the session is in front and the access the back end needs is
// there (`/dev/uinput` writable, the mice readable). A check that finds it makes the sink, so
// the desktop has taken up its keyboard before the first chord. Main thread; `access` and
// `sink` must outlive it.
class EvdevInputTrust final : public InputTrust {
public:
    EvdevInputTrust(InputAccess& access, std::function<bool()> inFront, SinkOnDemand& sink)
        : access_(access), inFront_(std::move(inFront)), sink_(sink) {}

    [[nodiscard]] bool trusted() const override;
    // The permission is a udev rule and a group; the main program's access screen tells how.
    void prompt() override {}

private:
    InputAccess& access_;
    std::function<bool()> inFront_;
    SinkOnDemand& sink_;
};

}  // namespace vostrel::evdev
