// The broker's records: every well-formed request and answer reads back as written, and
// anything else is no request at all.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/chord.hpp"
#include "platform/broker/client.hpp"
#include "platform/broker/records.hpp"

namespace vostrel::broker {
namespace {

// Lets a record be written as plain numbers from 0 to 255, as std::byte takes no int without a
// cast.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
    std::vector<std::byte> out;
    for (int value : values) out.push_back(static_cast<std::byte>(value));
    return out;
}

TEST(BrokerRecords, RequestsReadBackAsWritten) {
    // The mouse numbers include both ends of the range, 0 and the last one below the limit.
    const Request requests[] = {
        {Kind::mouse, 0},      {Kind::mouse, 7},     {Kind::mouse, eventNodeLimit - 1},
        {Kind::uinput, 0},     {Kind::modifiers, 0}, {Kind::access, 0},
    };
    for (const auto& request : requests) {
        const Record record = encode(request);
        EXPECT_EQ(readRequest(record), request) << static_cast<int>(request.kind);
    }
    // Reading back alone would also pass if both sides changed together, so one record is fixed
    // byte by byte: the kind, three zero bytes, then the number with its low byte first.
    const Record seven = encode(Request{Kind::mouse, 7});
    EXPECT_EQ(std::vector<std::byte>(seven.begin(), seven.end()), bytes({1, 0, 0, 0, 7, 0, 0, 0}));
}

TEST(BrokerRecords, AnythingElseIsNoRequest) {
    // Each row breaks one rule of that layout. In the node rows the low byte comes first, so 0, 4,
    // 0, 0 is 4 * 256 = 1024, the first number out of range.
    const std::vector<std::byte> malformed[] = {
        {},
        bytes({1, 0, 0, 0, 7, 0, 0}),        // short
        bytes({1, 0, 0, 0, 7, 0, 0, 0, 0}),  // long
        bytes({0, 0, 0, 0, 0, 0, 0, 0}),     // no kind
        bytes({5, 0, 0, 0, 0, 0, 0, 0}),     // unknown kind
        bytes({255, 0, 0, 0, 0, 0, 0, 0}),
        bytes({1, 1, 0, 0, 7, 0, 0, 0}),  // padding not zero
        bytes({1, 0, 1, 0, 7, 0, 0, 0}),
        bytes({1, 0, 0, 1, 7, 0, 0, 0}),
        bytes({1, 0, 0, 0, 0, 4, 0, 0}),  // node 1024, beyond the kernel's nodes
        bytes({1, 0, 0, 0, 255, 255, 255, 255}),
        bytes({2, 0, 0, 0, 1, 0, 0, 0}),  // an argument where none belongs
        bytes({3, 0, 0, 0, 0, 0, 0, 1}),
        bytes({4, 0, 0, 0, 0, 1, 0, 0}),
    };
    for (const auto& record : malformed) EXPECT_FALSE(readRequest(record)) << record.size();
    // A path is no request either, whatever its length.
    for (const char* path : {"/dev/input/event3", "event3\n\n", "/dev/uinput"}) {
        // Copied without the closing zero. "event3" with its two line breaks is exactly eight
        // bytes long, so its content must refuse it, not its length.
        std::vector<std::byte> text(std::strlen(path));
        std::memcpy(text.data(), path, text.size());
        EXPECT_FALSE(readRequest(text)) << path;
    }
}

TEST(BrokerRecords, AnswersReadBackAndBadOnesAreRefused) {
    const Answer answers[] = {
        {Kind::mouse, Status::ok, 0, 0},        {Kind::mouse, Status::refused, 0, 0},
        {Kind::uinput, Status::failed, 0, 0},   {Kind::uinput, Status::inactive, 0, 0},
        {Kind::modifiers, Status::ok, 0xF, 0},  {Kind::access, Status::ok, 7, 0x00020003},
    };
    // Covers every field: a status other than ok, modifier bits, and an access answer with both
    // values set.
    for (const auto& answer : answers) EXPECT_EQ(readAnswer(encode(answer)), answer);
    // The second byte is the status here, where a request must have zero.
    EXPECT_FALSE(readAnswer(bytes({1, 4, 0, 0, 0, 0, 0, 0})));  // unknown status
    EXPECT_FALSE(readAnswer(bytes({9, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_FALSE(readAnswer(bytes({1, 0, 0, 1, 0, 0, 0, 0})));
    // One byte shorter than the answers above.
    EXPECT_FALSE(readAnswer(bytes({1, 0, 0, 0, 0, 0, 0})));
}

// Each bit is checked alone, then none and all four together, and in both directions, so a swapped
// pair of modifiers cannot pass.
TEST(BrokerRecords, FourModifierBitsAreTheChordFlags) {
    const struct {
        std::uint8_t bits;
        std::uint64_t flags;
    } cases[] = {
        {0, 0},
        {controlBit, Chord::control},
        {optionBit, Chord::option},
        {shiftBit, Chord::shift},
        {commandBit, Chord::command},
        {0xF, Chord::mask},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(flagsOf(c.bits), c.flags);
        EXPECT_EQ(bitsOf(c.flags), c.bits);
    }
    // Caps lock and the like are not modifiers of a chord.
    EXPECT_EQ(bitsOf(Chord::capsLock | Chord::numericPad), 0);
    // Bits above the lowest four give no flags.
    EXPECT_EQ(flagsOf(0xF0), 0u);
}

TEST(BrokerRecords, OnlyAnEventNodeHasANumber) {
    const struct {
        const char* devnode;
        // Empty when the path is not that of an event node.
        std::optional<std::uint32_t> number;
    } cases[] = {
        {"/dev/input/event0", 0u},
        {"/dev/input/event17", 17u},
        {"/dev/input/event1023", 1023u},
        {"/dev/input/event1024", std::nullopt},
        {"/dev/input/event", std::nullopt},
        {"/dev/input/event07", std::nullopt},
        {"/dev/input/event-1", std::nullopt},
        {"/dev/input/event3/../event4", std::nullopt},
        {"/dev/input/mouse0", std::nullopt},
        {"/dev/uinput", std::nullopt},
        {"/tmp/dev/input/event3", std::nullopt},
    };
    // The whole path must match: 1023 is the last number taken, a leading zero as in event07 is
    // refused, and so is anything before /dev or after the digits.
    for (const auto& c : cases) EXPECT_EQ(eventNodeNumber(c.devnode), c.number) << c.devnode;
}

}  // namespace
}  // namespace vostrel::broker
