// Any line from the peer either fails to decode or gives a message that encodes and decodes
// back to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "link/engine_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto decoded = vostrel::decodeEngineMessage(line);
    if (!decoded) {
        if (decoded.error().description.empty()) std::abort();
        return 0;
    }
    // Decoded text is valid UTF-8, so it always has a JSON form.
    const auto encoded = vostrel::encode(decoded.value());
    if (!encoded) std::abort();
    if (encoded.value().find('\n') != std::string::npos) std::abort();
    const auto again = vostrel::decodeEngineMessage(encoded.value());
    if (!again || !(again.value() == decoded.value())) std::abort();
    return 0;
}
