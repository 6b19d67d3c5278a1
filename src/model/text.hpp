#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vostrel {

// User-perceived characters (Unicode extended grapheme clusters). Malformed UTF-8 counts one
// character per replaced sequence.
[[nodiscard]] std::size_t graphemeCount(std::string_view utf8);

// Unicode default case mapping to upper case, independent of the user's locale ("ß" gives "SS").
[[nodiscard]] std::string upperCase(std::string_view utf8);

}  // namespace vostrel
