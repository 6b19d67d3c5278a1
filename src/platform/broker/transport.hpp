#pragma once

#include <span>

#include "platform/broker/records.hpp"
#include "platform/runtime/descriptor.hpp"

namespace vostrel::broker {

// One message over a SOCK_SEQPACKET socket, a descriptor beside it when there is one.
[[nodiscard]] bool sendBytes(int socket, std::span<const std::byte> bytes, int fd = -1);
[[nodiscard]] inline bool sendRecord(int socket, const Record& record, int fd = -1) {
    return sendBytes(socket, record, fd);
}

enum class Received {
    record,     // exactly one record, with at most one descriptor
    closed,     // the peer is gone
    malformed,  // of another size, cut short, or with other ancillary data
};

// Waits for the next record. A descriptor that comes with it lands in `fd` when given, and is
// closed (and the record malformed) when not.
[[nodiscard]] Received receiveRecord(int socket, Record& record, Descriptor* fd = nullptr);

}  // namespace vostrel::broker
