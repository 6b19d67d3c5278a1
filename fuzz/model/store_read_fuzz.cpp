// Store::read over arbitrary bytes: it must never crash; whatever it accepts must encode and
// read back to the same configuration; and the streaming reader must agree with the reader of
// a parsed document on every input.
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

void sameAsDocumentReader(std::string_view bytes,
                          const vostrel::Result<vostrel::Config>& streamed) {
    const auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (document.is_discarded()) {
        if (streamed.ok()) std::abort();
        return;
    }
    const auto tree = vostrel::configFrom(document);
    if (tree.ok() != streamed.ok()) std::abort();
    if (tree.ok() && !(tree.value() == streamed.value())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto read = vostrel::Store::read(bytes); read.ok()) roundTrip(read.value(), true);
    if (size <= vostrel::Store::maxBytes) {
        auto decoded = vostrel::decodeConfig(bytes);
        sameAsDocumentReader(bytes, decoded);
        if (decoded.ok()) roundTrip(decoded.value(), false);
    }
    return 0;
}
