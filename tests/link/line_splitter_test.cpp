/*
 * Feeds chunks of bytes to a fresh splitter for each row and compares the lines it hands out and
 * the bytes it still holds, with chunk borders, empty lines and runs around the limit as the
 * cases.
 */
#include "link/line_splitter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vostrel {
namespace {

struct Splitting {
    const char* name;
    std::vector<std::string> chunks;
    std::vector<std::string> lines;  // everything delivered, in order
    std::size_t pending;             // bytes kept after the last chunk
};

// Must stand before splittings, which copies it: objects in one source file are initialised from
// top to bottom.
const std::string full(LineSplitter::limit, 'x');

// Line ends are looked for before the rest is measured, so limit + 1 bytes come through when their
// end is in the same chunk but are dropped when it is not. After a drop nothing is remembered:
// "zz" is the tail of the lost run, yet its line end makes it a line.
const Splitting splittings[] = {
    {"OneLine", {"a\n"}, {"a"}, 0},
    {"TwoLinesInOneChunk", {"a\nb\n"}, {"a", "b"}, 0},
    {"LineSplitOverTwoChunks", {"ab", "c\n"}, {"abc"}, 0},
    {"LineSplitOverManyChunks", {"a", "b", "", "c", "\n"}, {"abc"}, 0},
    {"EmptyLinesAreLines", {"\n\na\n"}, {"", "", "a"}, 0},
    {"RestIsKept", {"a\nbc"}, {"a"}, 2},
    {"LineEndStartsTheNextChunk", {"ab", "\ncd\n"}, {"ab", "cd"}, 0},
    {"NothingYet", {"abc"}, {}, 3},
    {"LimitIsKept", {full}, {}, LineSplitter::limit},
    {"LimitThenLineEndIsALine", {full, "\n"}, {full}, 0},
    {"OverLimitIsDiscarded", {full, "y"}, {}, 0},
    {"OverLimitInOneChunkIsDiscarded", {full + "y"}, {}, 0},
    {"DiscardedRunLosesOnlyItself", {full, "yy", "zz\nok\n"}, {"zz", "ok"}, 0},
    {"LongLineWithItsEndInOneChunk", {full + "y\n"}, {full + "y"}, 0},
    {"CompleteLinesBeforeAnOverlongRest", {"a\n" + full + "y"}, {"a"}, 0},
    {"RestAtTheLimitAfterALine", {"a\n" + full}, {"a"}, LineSplitter::limit},
};

class LineSplitterCases : public ::testing::TestWithParam<Splitting> {};

TEST_P(LineSplitterCases, DeliversCompleteLinesInOrder) {
    const auto& row = GetParam();
    LineSplitter splitter;
    std::vector<std::string> lines;
    for (const auto& chunk : row.chunks) {
        for (auto& line : splitter.feed(chunk)) lines.push_back(std::move(line));
        // Checked after each chunk, not just the last, since the buffer must stay bounded in
        // mid-line too.
        EXPECT_LE(splitter.pending(), LineSplitter::limit);
    }
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(splitter.pending(), row.pending);
}

INSTANTIATE_TEST_SUITE_P(Streams, LineSplitterCases, ::testing::ValuesIn(splittings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vostrel
