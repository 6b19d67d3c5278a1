#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace vostrel::broker {

// What the engine may ask the input broker, one fixed record of `recordSize` bytes each way
// over a SOCK_SEQPACKET socket:
//   request: kind (1 byte), three zero bytes, argument (32 bits, host order)
//   answer:  kind (1 byte), status (1 byte), bits (1 byte), one zero byte, value (32 bits),
//            and with status `ok` for a mouse or uinput a descriptor (SCM_RIGHTS)
// Anything else ends the link.
inline constexpr std::size_t recordSize = 8;
using Record = std::array<std::byte, recordSize>;

enum class Kind : std::uint8_t {
    mouse = 1,      // the event node /dev/input/event<argument>, read only
    uinput = 2,     // /dev/uinput
    modifiers = 3,  // the modifiers held on the broker's keyboards
    access = 4,     // what the access view needs to know
};

// Event nodes are numbered below the kernel's limit of input character devices.
inline constexpr std::uint32_t eventNodeLimit = 1024;

struct Request {
    Kind kind = Kind::access;
    std::uint32_t argument = 0;  // the event node's number for `mouse`, else 0

    friend bool operator==(const Request&, const Request&) = default;
};

enum class Status : std::uint8_t {
    ok = 0,
    refused = 1,   // not a mouse of the user's, or not to be had
    failed = 2,    // could not be opened
    inactive = 3,  // the session is not in front: nothing is opened
};

// Bits of a `modifiers` answer.
inline constexpr std::uint8_t controlBit = 1, optionBit = 2, shiftBit = 4, commandBit = 8;
// Bits of an `access` answer; its value holds the mice in its low 16 bits and the keyboards
// the broker holds in its high 16.
inline constexpr std::uint8_t uinputExistsBit = 1, uinputWritableBit = 2, sessionActiveBit = 4;

struct Answer {
    Kind kind = Kind::access;
    Status status = Status::ok;
    std::uint8_t bits = 0;
    std::uint32_t value = 0;

    friend bool operator==(const Answer&, const Answer&) = default;
};

[[nodiscard]] Record encode(const Request& request);
[[nodiscard]] Record encode(const Answer& answer);
// None for anything but one well-formed record: a known kind, zero padding, an argument only
// where the kind takes one and then below `eventNodeLimit`.
[[nodiscard]] std::optional<Request> readRequest(std::span<const std::byte> bytes);
[[nodiscard]] std::optional<Answer> readAnswer(std::span<const std::byte> bytes);

// The four modifier bits as chord flags, and back.
[[nodiscard]] std::uint64_t flagsOf(std::uint8_t bits);
[[nodiscard]] std::uint8_t bitsOf(std::uint64_t flags);

}  // namespace vostrel::broker
