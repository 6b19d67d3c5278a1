#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/broker/client.hpp"
#include "platform/evdev/access.hpp"
#include "platform/evdev/input_nodes.hpp"
#include "platform/runtime/descriptor.hpp"

namespace vostrel::evdev {

// How the evdev back end reaches the input devices: opening them itself, where the user may
// (a member of "input"), or through the input broker, which checks every node and keeps the
// keyboards to itself. Any thread.
class InputAccess {
public:
    virtual ~InputAccess() = default;
    // A mouse's event node, read only and non-blocking; none when it may not be had.
    [[nodiscard]] virtual Descriptor openMouse(const std::string& devnode) = 0;
    // /dev/uinput, for making a virtual device; none when it may not be had.
    [[nodiscard]] virtual Descriptor openUinput() = 0;
    // The modifier flags held on the user's keyboards now, as last followed.
    [[nodiscard]] virtual std::uint64_t heldModifiers() = 0;
    // Looks at the keyboards again when input devices came or went: listing them takes
    // milliseconds on a slow machine, too long before a chord, so it is done only then. The
    // tap calls it after hotplug, the sink before a chord it sends itself.
    virtual void follow() {}
    // What the access view needs to know.
    [[nodiscard]] virtual AccessFacts facts() = 0;
};

// The devices opened by this process itself.
class DirectAccess final : public InputAccess {
public:
    DirectAccess();
    ~DirectAccess() override;
    DirectAccess(const DirectAccess&) = delete;
    DirectAccess& operator=(const DirectAccess&) = delete;

    [[nodiscard]] Descriptor openMouse(const std::string& devnode) override;
    [[nodiscard]] Descriptor openUinput() override;
    [[nodiscard]] std::uint64_t heldModifiers() override;
    void follow() override;
    [[nodiscard]] AccessFacts facts() override { return accessFacts(); }

private:
    std::mutex mutex_;
    udev* context_;
    udev_monitor* monitor_;
    Keyboards keyboards_;  // guarded by mutex_
};

// The devices as the broker hands them over.
class BrokerAccess final : public InputAccess {
public:
    explicit BrokerAccess(Descriptor socket) : client_(std::move(socket)) {}

    [[nodiscard]] Descriptor openMouse(const std::string& devnode) override {
        return client_.openMouse(devnode);
    }
    [[nodiscard]] Descriptor openUinput() override { return client_.openUinput(); }
    [[nodiscard]] std::uint64_t heldModifiers() override {
        return client_.modifiers().value_or(0);
    }
    [[nodiscard]] AccessFacts facts() override;

private:
    broker::Client client_;
};

// The process's own access, for those given none.
[[nodiscard]] InputAccess& directAccess();

}  // namespace vostrel::evdev
