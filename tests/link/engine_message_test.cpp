#include "link/engine_message.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vostrel {
namespace {

// One message with its exact text, so the encoder is held to member order and spacing as well as
// content. A status built as (true, false) must come out with "listening" first, against the order
// of the arguments.
struct RoundTrip {
    EngineMessage message;
    std::string json;
    std::string_view name;
    // True for what the main program sends to the engine, such as check; false for the engine's
    // reports, such as button.
    bool toEngine;
};

// Every case, with its exact compact form (the writer sorts members).
const RoundTrip roundTrips[] = {
    {EngineMessage::settings(), R"({"settings":{}})", "settings", true},
    {EngineMessage::detect(true), R"({"detect":{"_0":true}})", "detect", true},
    {EngineMessage::detect(false), R"({"detect":{"_0":false}})", "detect", true},
    {EngineMessage::visible(true), R"({"visible":{"_0":true}})", "visible", true},
    {EngineMessage::visible(false), R"({"visible":{"_0":false}})", "visible", true},
    {EngineMessage::check(), R"({"check":{}})", "check", true},
    {EngineMessage::request(), R"({"request":{}})", "request", true},
    {EngineMessage::reset(), R"({"reset":{}})", "reset", true},
    {EngineMessage::sleep(), R"({"sleep":{}})", "sleep", true},
    {EngineMessage::wake(), R"({"wake":{}})", "wake", true},
    {EngineMessage::stop(), R"({"stop":{}})", "stop", true},
    {EngineMessage::spaceRequested(123), R"({"spaceRequested":{"_0":123}})", "spaceRequested",
     false},
    {EngineMessage::spaceRequested(0), R"({"spaceRequested":{"_0":0}})", "spaceRequested", false},
    {EngineMessage::spaceRequested(65535), R"({"spaceRequested":{"_0":65535}})", "spaceRequested",
     false},
    {EngineMessage::status(true, false), R"({"status":{"listening":false,"trusted":true}})",
     "status", false},
    {EngineMessage::status(false, true), R"({"status":{"listening":true,"trusted":false}})",
     "status", false},
    {EngineMessage::button(4, true), R"({"button":{"_0":4,"_1":true}})", "button", false},
    {EngineMessage::button(-7, false), R"({"button":{"_0":-7,"_1":false}})", "button", false},
    {EngineMessage::button(std::numeric_limits<std::int64_t>::min(), false),
     R"({"button":{"_0":-9223372036854775808,"_1":false}})", "button", false},
    {EngineMessage::button(std::numeric_limits<std::int64_t>::max(), true),
     R"({"button":{"_0":9223372036854775807,"_1":true}})", "button", false},
    {EngineMessage::dragged(4, Trigger::dragLeft), R"({"dragged":{"_0":4,"_1":"Drag left"}})",
     "dragged", false},
    {EngineMessage::dragged(9, Trigger::dragUp), R"({"dragged":{"_0":9,"_1":"Drag up"}})",
     "dragged", false},
    {EngineMessage::dragged(3, Trigger::dragDown), R"({"dragged":{"_0":3,"_1":"Drag down"}})",
     "dragged", false},
    {EngineMessage::dragged(255, Trigger::dragRight),
     R"({"dragged":{"_0":255,"_1":"Drag right"}})", "dragged", false},
    {EngineMessage::paused(), R"({"paused":{}})", "paused", false},
    {EngineMessage::error("Too many shortcuts queued."),
     R"({"error":{"_0":"Too many shortcuts queued."}})", "error", false},
    // A line end in the text is escaped, so the message stays on one line.
    {EngineMessage::error("two\nlines \"quoted\" \xC3\xBC"),
     R"({"error":{"_0":"two\nlines \"quoted\" )"
     "\xC3\xBC"
     R"("}})",
     "error", false},
    {EngineMessage::error(""), R"({"error":{"_0":""}})", "error", false},
};

class EngineMessageRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Decoding starts from the row's text, not from the encoder's output, so a wrong encoding is
// reported once and the decoder is still judged on good input.
TEST_P(EngineMessageRoundTrip, EncodesCompactlyAndDecodesBack) {
    const auto& row = GetParam();
    const auto encoded = encode(row.message);
    ASSERT_TRUE(encoded.ok()) << encoded.error().description;
    EXPECT_EQ(encoded.value(), row.json);
    // A line feed ends a message on the link, so one inside the text would cut it in two at the
    // reader. The row with two lines of error text has a real line feed in the message and must
    // show a backslash and an n here.
    EXPECT_EQ(encoded.value().find('\n'), std::string::npos);

    const auto decoded = decodeEngineMessage(row.json);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description;
    EXPECT_EQ(decoded.value(), row.message);
}

TEST_P(EngineMessageRoundTrip, KnowsItsNameAndDirection) {
    const auto& row = GetParam();
    EXPECT_EQ(row.message.name(), row.name);
    EXPECT_EQ(row.message.toEngine(), row.toEngine);
}

INSTANTIATE_TEST_SUITE_P(AllCases, EngineMessageRoundTrip, ::testing::ValuesIn(roundTrips),
                         [](const auto& info) {
                             // The index keeps names unique where a message has more than one row:
                             // detect fills rows 1 and 2 and gives detect1 and detect2.
                             return std::string(info.param.name) + std::to_string(info.index);
                         });

struct Decoding {
    std::string json;
    std::optional<EngineMessage> expected;  // absent: the line must fail
    // Set where the JSON is an object but does not hold exactly one known name; the default lets
    // the other rows leave it out.
    bool keyCountFailure = false;
};

const Decoding decodings[] = {
    // Exactly one recognised member.
    {"{}", std::nullopt, true},
    {R"({"check":{},"reset":{}})", std::nullopt, true},
    {R"({"unknown":{}})", std::nullopt, true},
    {R"({"Check":{}})", std::nullopt, true},
    {R"({"check":{},"comment":"ignored"})", EngineMessage::check()},
    {R"({"stop":{},"status":{"trusted":true,"listening":true}})", std::nullopt, true},
    // Not an object, or not JSON.
    {"", std::nullopt},
    {"[]", std::nullopt},
    {"true", std::nullopt},
    {"null", std::nullopt},
    {R"("check")", std::nullopt},
    {R"({"check":{})", std::nullopt},
    {R"({"check":{}} {"reset":{}})", std::nullopt},
    {"{\"error\":{\"_0\":\"\xFF\"}}", std::nullopt},
    {R"(  {"check":{}}  )", EngineMessage::check()},
    {"{\"check\":{}}\r", EngineMessage::check()},
    // The member's value must be an object; without payload its contents do not matter.
    {R"({"settings":true})", std::nullopt},
    {R"({"settings":null})", std::nullopt},
    {R"({"settings":[]})", std::nullopt},
    {R"({"settings":{"extra":1,"_0":false}})", EngineMessage::settings()},
    {R"({"paused":{"_0":"anything"}})", EngineMessage::paused()},
    // Booleans are JSON booleans.
    {R"({"detect":{}})", std::nullopt},
    {R"({"detect":{"_0":1}})", std::nullopt},
    {R"({"detect":{"_0":"true"}})", std::nullopt},
    {R"({"detect":{"_0":null}})", std::nullopt},
    {R"({"visible":{"_1":true}})", std::nullopt},
    {R"({"visible":{"_0":true,"other":3}})", EngineMessage::visible(true)},
    {R"({"status":{"trusted":true}})", std::nullopt},
    {R"({"status":{"listening":false}})", std::nullopt},
    {R"({"status":{"trusted":true,"listening":0}})", std::nullopt},
    {R"({"status":{"_0":true,"_1":false}})", std::nullopt},
    // Key codes are integers from 0 to 65535.
    {R"({"spaceRequested":{"_0":70000}})", std::nullopt},
    {R"({"spaceRequested":{"_0":65536}})", std::nullopt},
    {R"({"spaceRequested":{"_0":-1}})", std::nullopt},
    {R"({"spaceRequested":{"_0":123.5}})", std::nullopt},
    {R"({"spaceRequested":{"_0":"123"}})", std::nullopt},
    {R"({"spaceRequested":{}})", std::nullopt},
    {R"({"spaceRequested":{"_0":124.0}})", EngineMessage::spaceRequested(124)},
    {R"({"spaceRequested":{"_0":1.23e2}})", EngineMessage::spaceRequested(123)},
    // Button numbers are signed 64-bit integers, and both members are required.
    {R"({"button":{"_0":4}})", std::nullopt},
    {R"({"button":{"_1":true}})", std::nullopt},
    {R"({"button":{"_0":4,"_1":1}})", std::nullopt},
    {R"({"button":{"_0":4.5,"_1":true}})", std::nullopt},
    {R"({"button":{"_0":"4","_1":true}})", std::nullopt},
    {R"({"button":{"_0":9223372036854775808,"_1":true}})", std::nullopt},
    {R"({"button":{"_0":1e19,"_1":true}})", std::nullopt},
    {R"({"button":{"_0":-9223372036854775809,"_1":true}})", std::nullopt},
    {R"({"button":{"_0":9007199254740992.0,"_1":true}})", std::nullopt},
    {R"({"button":{"_0":-4e0,"_1":true}})", EngineMessage::button(-4, true)},
    {R"({"button":{"_0":3,"_1":false,"_2":true}})", EngineMessage::button(3, false)},
    // A drag carries its button and one of the four drags, by its stored name exactly.
    {R"({"dragged":{"_0":4}})", std::nullopt},
    {R"({"dragged":{"_1":"Drag up"}})", std::nullopt},
    {R"({"dragged":{"_0":"4","_1":"Drag up"}})", std::nullopt},
    {R"({"dragged":{"_0":4.5,"_1":"Drag up"}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":3}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"Single click"}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"Click and hold"}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"drag up"}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"Drag up "}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"Drag"}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":""}})", std::nullopt},
    {R"({"dragged":{"_0":4,"_1":"Drag right","x":1}})",
     EngineMessage::dragged(4, Trigger::dragRight)},
    // Error texts are strings.
    {R"({"error":{"_0":5}})", std::nullopt},
    {R"({"error":{"_0":null}})", std::nullopt},
    {R"({"error":{}})", std::nullopt},
    {R"({"error":{"_0":"A \/ slash \u00e9"}})", EngineMessage::error("A / slash \xC3\xA9")},
    // A raw NUL is never JSON text; escaped inside a string it is a character like any other.
    {std::string("{\"check\":{}}\0{\"reset\":{}}", 25), std::nullopt},
    {std::string("{\"check\":{}}\0", 13), std::nullopt},
    {std::string("{\"check\":{}}\0garbage", 20), std::nullopt},
    {std::string("\0{\"check\":{}}", 13), std::nullopt},
    {R"({"error":{"_0":"a\u0000b"}})", EngineMessage::error(std::string("a\0b", 3))},
};

class EngineMessageDecoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(EngineMessageDecoding, FollowsTheRules) {
    const auto& row = GetParam();
    SCOPED_TRACE(row.json);
    const auto decoded = decodeEngineMessage(row.json);
    if (row.expected) {
        ASSERT_TRUE(decoded.ok()) << decoded.error().description;
        EXPECT_EQ(decoded.value(), *row.expected);
        return;
    }
    // The streamed text is evaluated only when the assertion fails, which is just when there is a
    // value to name.
    ASSERT_FALSE(decoded.ok()) << "decoded as " << decoded.value().name();
    EXPECT_FALSE(decoded.error().description.empty());
    if (row.keyCountFailure) {
        EXPECT_EQ(decoded.error().description, "Invalid number of keys found, expected one.");
    }
}

// Test names take letters, digits and underscores, so the JSON itself cannot serve; the number is
// the row's place counted from 0, with "{}" as Line0.
INSTANTIATE_TEST_SUITE_P(Lines, EngineMessageDecoding, ::testing::ValuesIn(decodings),
                         [](const auto& info) { return "Line" + std::to_string(info.index); });

// The byte FF occurs nowhere in UTF-8, so this text has no JSON form; encode must return an error
// instead of replacing the byte or passing it on raw.
TEST(EngineMessageEncoding, FailsForTextThatIsNotUtf8) {
    const auto encoded = encode(EngineMessage::error("broken \xFF text"));
    ASSERT_FALSE(encoded.ok());
    EXPECT_FALSE(encoded.error().description.empty());
}

TEST(EngineMessageDecoding, NamesWhereAPayloadFails) {
    const auto decoded = decodeEngineMessage(R"({"button":{"_0":4}})");
    ASSERT_FALSE(decoded.ok());
    // The path is the message name, a dot and the member at fault: "_0" is present with 4, so the
    // absent "_1" is the one named.
    EXPECT_EQ(decoded.error().location, "button._1");
}

}  // namespace
}  // namespace vostrel
