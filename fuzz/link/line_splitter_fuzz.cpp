// Feeds arbitrary bytes in arbitrary chunks and checks every line and the kept rest against
// the stream: lines are exactly the bytes between line ends, nothing is invented, and the kept
// rest never exceeds the limit.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "link/line_splitter.hpp"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vostrel::LineSplitter;
    LineSplitter splitter;
    // What the splitter should be holding: the unfinished line, as far as it was kept.
    std::string expectedRest;
    std::size_t at = 0;
    while (at < size) {
        // Two bytes give the next chunk's length, so chunks reach past the limit too.
        std::size_t length = data[at++];
        if (at < size) length = length * 256 + data[at++];
        length = std::min(length % (3 * LineSplitter::limit), size - at);
        const std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
        at += length;

        std::string stream = expectedRest + std::string(chunk);
        const auto lines = splitter.feed(chunk);
        std::size_t start = 0;
        for (const auto& line : lines) {
            const auto end = stream.find('\n', start);
            check(end != std::string::npos);
            check(std::string_view(stream).substr(start, end - start) == line);
            start = end + 1;
        }
        check(stream.find('\n', start) == std::string::npos);
        expectedRest = stream.substr(start);
        if (expectedRest.size() > LineSplitter::limit) expectedRest.clear();
        check(splitter.pending() == expectedRest.size());
        check(splitter.pending() <= LineSplitter::limit);
    }
    return 0;
}
