#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/broker/records.hpp"
#include "platform/runtime/descriptor.hpp"

namespace vostrel::broker {

// The engine's end of the link to the input broker. Any thread; one request at a time. Once
// the link fails every later request fails too.
class Client {
public:
    explicit Client(Descriptor socket) : socket_(std::move(socket)) {}

    // The answer, and the descriptor that came with it; none when the link failed.
    [[nodiscard]] std::optional<Answer> ask(const Request& request, Descriptor* fd = nullptr);

    // /dev/input/eventN opened read only by the broker; none for any other node or refusal.
    [[nodiscard]] Descriptor openMouse(std::string_view devnode);
    [[nodiscard]] Descriptor openUinput();
    // Chord flags of the modifiers held, none when the link failed.
    [[nodiscard]] std::optional<std::uint64_t> modifiers();

private:
    std::mutex mutex_;
    Descriptor socket_;  // guarded by mutex_
};

// The broker's socket, given to the engine as "--broker=N" before "--vostrel": descriptor N,
// when it is a SOCK_SEQPACKET socket, made close-on-exec so nothing the engine starts gets it.
// None otherwise.
[[nodiscard]] Descriptor linkFromArguments(const std::vector<std::string>& arguments);

// The number N of "/dev/input/eventN", written without leading zeros and below the limit.
[[nodiscard]] std::optional<std::uint32_t> eventNodeNumber(std::string_view devnode);

}  // namespace vostrel::broker
