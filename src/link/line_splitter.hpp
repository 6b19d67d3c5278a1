#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vostrel {

// Cuts a byte stream into lines ending in a line feed. An unterminated run longer than
// `limit` bytes is thrown away, so a peer that never ends a line cannot grow the buffer.
class LineSplitter {
public:
    static constexpr std::size_t limit = 8192;

    // Appends a chunk and returns the complete lines it finished, in order, without their
    // line feeds (empty lines included).
    [[nodiscard]] std::vector<std::string> feed(std::string_view bytes);

    // Bytes of the unfinished line kept for the next chunk; never more than `limit`.
    [[nodiscard]] std::size_t pending() const { return buffer_.size(); }

private:
    std::string buffer_;
};

}  // namespace vostrel
