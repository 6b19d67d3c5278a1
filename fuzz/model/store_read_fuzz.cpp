// Store::read over arbitrary bytes: it must never crash; whatever it accepts must encode and
// read back to the same configuration; and what the JSON parser refuses, the reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "model/json.hpp"
#include "model/store.hpp"

namespace {

void roundTrip(const vostrel::Config& config, bool valid) {
    for (auto layout : {vostrel::JsonLayout::compact, vostrel::JsonLayout::indented}) {
        auto encoded = vostrel::encode(config, layout);
        if (!encoded.ok()) std::abort();
        auto again =
            valid ? vostrel::Store::read(encoded.value()) : vostrel::decodeConfig(encoded.value());
        if (!again.ok() || !(again.value() == config)) std::abort();
    }
}

void refusedWhereNotJson(std::string_view bytes, const vostrel::Result<vostrel::Config>& read) {
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded() && read.ok()) std::abort();
    // Decoded, the configuration's own encoding is the same document again.
    if (read.ok() && !document.is_discarded() && document.is_object()) {
        auto encoded = vostrel::toJson(read.value());
        if (!encoded.ok()) return;
        // The drag distance is a member from version 4 on; an older document has none and
        // decodes to the default.
        const bool hasDistance = read.value().version >= 4;
        for (const auto& [name, value] : encoded.value().items()) {
            if (name == "distance" && !hasDistance) continue;
            if (!document.contains(name)) std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto read = vostrel::Store::read(bytes); read.ok()) roundTrip(read.value(), true);
    if (size <= vostrel::Store::maxBytes) {
        auto decoded = vostrel::decodeConfig(bytes);
        refusedWhereNotJson(bytes, decoded);
        if (decoded.ok()) roundTrip(decoded.value(), false);
    }
    return 0;
}
