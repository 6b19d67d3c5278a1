#pragma once

#include <string>
#include <string_view>

namespace vostrel::testing {

// Test names and failure lines stay plain ASCII on one line.
inline std::string escaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            static constexpr char digits[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    return out;
}

}  // namespace vostrel::testing
