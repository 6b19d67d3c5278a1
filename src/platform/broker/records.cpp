/*
 * Turns requests and answers into fixed-size records and back, and modifier bits into chord flags
 * and back. Encoding checks nothing; readRequest and readAnswer do the checks and return none for
 * a record that breaks the layout. Numbers are copied in host order, which suits two processes on
 * one machine.
 */
#include "platform/broker/records.hpp"

#include <cstring>

#include "model/chord.hpp"

namespace vostrel::broker {
namespace {

// Byte 3 stays zero from the initialiser, as both readers require. An access answer with bits 5
// and value 0x00020003 reports an existing uinput, an active session, three mice and two
// keyboards.
Record record(std::uint8_t first, std::uint8_t second, std::uint8_t third, std::uint32_t value) {
    Record bytes{};
    bytes[0] = std::byte{first};
    bytes[1] = std::byte{second};
    bytes[2] = std::byte{third};
    std::memcpy(bytes.data() + 4, &value, sizeof value);
    return bytes;
}

std::uint32_t valueOf(std::span<const std::byte> bytes) {
    std::uint32_t value = 0;
    std::memcpy(&value, bytes.data() + 4, sizeof value);
    return value;
}

// Relies on the kinds being numbered without gaps from mouse to access; a kind added after access
// needs the upper bound moved.
bool knownKind(std::byte kind) {
    const auto number = std::to_integer<std::uint8_t>(kind);
    return number >= static_cast<std::uint8_t>(Kind::mouse) &&
           number <= static_cast<std::uint8_t>(Kind::access);
}

}  // namespace

Record encode(const Request& request) {
    return record(static_cast<std::uint8_t>(request.kind), 0, 0, request.argument);
}

Record encode(const Answer& answer) {
    return record(static_cast<std::uint8_t>(answer.kind), static_cast<std::uint8_t>(answer.status),
                  answer.bits, answer.value);
}

std::optional<Request> readRequest(std::span<const std::byte> bytes) {
    if (bytes.size() != recordSize || !knownKind(bytes[0])) return std::nullopt;
    if (bytes[1] != std::byte{0} || bytes[2] != std::byte{0} || bytes[3] != std::byte{0})
        return std::nullopt;
    const Request request{static_cast<Kind>(bytes[0]), valueOf(bytes)};
    // For a mouse, 1023 passes and 1024 does not; the other kinds must carry 0.
    if (request.kind == Kind::mouse ? request.argument >= eventNodeLimit : request.argument != 0)
        return std::nullopt;
    return request;
}

std::optional<Answer> readAnswer(std::span<const std::byte> bytes) {
    if (bytes.size() != recordSize || !knownKind(bytes[0]) || bytes[3] != std::byte{0})
        return std::nullopt;
    const auto status = std::to_integer<std::uint8_t>(bytes[1]);
    // The check relies on inactive being the highest status; one added after it must take its
    // place here.
    if (status > static_cast<std::uint8_t>(Status::inactive)) return std::nullopt;
    return Answer{static_cast<Kind>(bytes[0]), static_cast<Status>(status),
                  std::to_integer<std::uint8_t>(bytes[2]), valueOf(bytes)};
}

// Bits 5 give control and shift; bits beyond the four are ignored.
std::uint64_t flagsOf(std::uint8_t bits) {
    std::uint64_t flags = 0;
    if (bits & controlBit) flags |= Chord::control;
    if (bits & optionBit) flags |= Chord::option;
    if (bits & shiftBit) flags |= Chord::shift;
    if (bits & commandBit) flags |= Chord::command;
    return flags;
}

std::uint8_t bitsOf(std::uint64_t flags) {
    std::uint8_t bits = 0;
    if (flags & Chord::control) bits |= controlBit;
    if (flags & Chord::option) bits |= optionBit;
    if (flags & Chord::shift) bits |= shiftBit;
    if (flags & Chord::command) bits |= commandBit;
    return bits;
}

}  // namespace vostrel::broker
