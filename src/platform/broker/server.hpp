#pragma once

#include <cstdint>

#include "platform/broker/records.hpp"
#include "platform/runtime/descriptor.hpp"

namespace vostrel::broker {

// What the broker reaches of the machine, so that its serving is tried on fakes too.
class Devices {
public:
    virtual ~Devices() = default;
    // /dev/input/event<number> opened read only, when udev says it is a mouse of the user's;
    // otherwise none, with `refused` or `failed` in status.
    [[nodiscard]] virtual Descriptor openMouse(std::uint32_t number, Status& status) = 0;
    // /dev/uinput, or none.
    [[nodiscard]] virtual Descriptor openUinput() = 0;
    // The modifier bits held on the keyboards the broker holds.
    [[nodiscard]] virtual std::uint8_t modifiers() = 0;
    // The `access` answer's bits and value.
    [[nodiscard]] virtual Answer access() = 0;
    // Whether the session is in front; while it is not, nothing is opened.
    [[nodiscard]] virtual bool active() = 0;
    // A descriptor that becomes readable when the session may have changed; none by default.
    [[nodiscard]] virtual int watch() { return -1; }
    // It became readable: the session is looked at again, and once it is not in front the
    // keyboards and every mouse handed out are revoked.
    virtual void watched() {}
};

enum class Ended {
    peerGone,   // the engine closed its end
    malformed,  // the engine sent something that is no request
    sendFailed,
};

// The answer to one request, and the descriptor to send with it.
[[nodiscard]] Answer answer(const Request& request, Devices& devices, Descriptor& fd);

// Answers the requests on the socket until the link ends.
[[nodiscard]] Ended serve(int socket, Devices& devices);

}  // namespace vostrel::broker
