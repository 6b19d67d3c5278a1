#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostrel {

// Whether every byte is below 0x80.
[[nodiscard]] bool ascii(std::string_view text);

// Whether the bytes are well-formed UTF-8.
[[nodiscard]] bool validUtf8(std::string_view text);

// User-perceived characters (Unicode extended grapheme clusters). Malformed UTF-8 counts one
// character per replaced sequence.
[[nodiscard]] std::size_t graphemeCount(std::string_view utf8);

// Unicode default case mapping to upper case, independent of the user's locale ("ß" gives "SS").
[[nodiscard]] std::string upperCase(std::string_view utf8);

}  // namespace vostrel
