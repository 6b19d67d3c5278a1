// Any bytes from the engine either are no request or are exactly the record of the request
// they read as, with an argument only a mouse takes and below the node limit.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "platform/broker/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
    const auto request = vostrel::broker::readRequest(bytes);
    if (!request) return 0;
    if (size != vostrel::broker::recordSize) std::abort();
    if (request->kind == vostrel::broker::Kind::mouse
            ? request->argument >= vostrel::broker::eventNodeLimit
            : request->argument != 0)
        std::abort();
    const auto record = vostrel::broker::encode(*request);
    if (std::memcmp(record.data(), data, size) != 0) std::abort();
    return 0;
}
