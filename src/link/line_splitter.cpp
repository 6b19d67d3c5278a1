#include "link/line_splitter.hpp"

namespace vostrel {

std::vector<std::string> LineSplitter::feed(std::string_view bytes) {
    buffer_.append(bytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = buffer_.find('\n', start)) != std::string::npos; start = end + 1)
        lines.emplace_back(buffer_, start, end - start);
    buffer_.erase(0, start);
    // Without a line end in sight the peer is not speaking our protocol; drop the run.
    if (buffer_.size() > limit) buffer_.clear();
    return lines;
}

}  // namespace vostrel
