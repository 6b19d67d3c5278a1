/*
 * Creates UUIDs from random bytes and converts between the 16 bytes and their 36-character text.
 * parse() and text() must agree on where the dashes go: parse() counts characters, text() counts
 * bytes. Text written by text() therefore parses back to an equal value.
 */
#include "platform/runtime/uuid.hpp"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace vostrel {

namespace {

constexpr std::size_t textLength = 36;

bool dashAt(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Result<Uuid> Uuid::random() {
    Bytes bytes{};
    std::size_t filled = 0;
    // getrandom may give fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from `filled` until all 16 are there.
    while (filled < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return Error{
                "No random numbers are available: " + std::string(std::strerror(errno)) + ".", ""};
        }
        filled += static_cast<std::size_t>(got);
    }
    // Version 4 and the RFC 4122 variant take 6 of the 128 bits.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // Keeps the low six bits and sets the top two to 10: 0xFF becomes 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    // With the length fixed and four dashes required, 32 digits remain, so nibble / 2 never passes
    // 15.
    if (text.size() != textLength) return std::nullopt;
    Bytes bytes{};
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (dashAt(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        const int value = hexValue(text[i]);
        if (value < 0) return std::nullopt;
        auto& byte = bytes[nibble / 2];
        // The first digit of a pair sets the high half, the second fills the low half: "E6" gives
        // 0xE0, then 0xE6.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? value << 4 : byte | value);
        ++nibble;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(textLength);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Two digits per byte: the dash before byte 4 lands at index 8, the one before byte 6 at
        // index 13, as in dashAt().
        if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
        out.push_back(digits[bytes_[i] >> 4]);
        out.push_back(digits[bytes_[i] & 0x0F]);
    }
    return out;
}

}  // namespace vostrel
