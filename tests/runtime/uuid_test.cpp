/*
 * Checks that random UUIDs have the version 4 layout and differ from one another, and that parsing
 * accepts one textual shape only. Random values are turned into text and parsed back, then their
 * raw bytes are examined bit by bit. A table of texts covers parsing, where either letter case is
 * accepted and the output is upper case.
 */
#include "platform/runtime/uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace vostrel {
namespace {

TEST(Uuid, RandomIsVersionFourInCanonicalUpperCase) {
    // The third group must start with 4, the version, and the fourth with 8, 9, A or B, whose top
    // two bits are the variant 10.
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const auto uuid = Uuid::random();
        ASSERT_TRUE(uuid.ok());
        const auto text = uuid.value().text();
        EXPECT_TRUE(std::regex_match(text, canonical)) << text;
        EXPECT_EQ(Uuid::parse(text), uuid.value());
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, RandomBitsAllVary) {
    // Over many UUIDs every one of the 122 free bits takes both values; the six fixed ones never
    // do.
    Uuid::Bytes ones{}, zeros{};
    // AND can only clear bits, so this side starts with all of them set; `ones` starts at zero
    // because OR can only set them.
    zeros.fill(0xFF);
    // A fair random bit keeps one value through 200 draws with probability 2^-199, so a failure by
    // chance is not a concern.
    for (int i = 0; i < 200; ++i) {
        const auto bytes = Uuid::random().value().bytes();
        for (std::size_t b = 0; b < bytes.size(); ++b) {
            ones[b] |= bytes[b];
            zeros[b] &= bytes[b];
        }
    }
    for (std::size_t b = 0; b < ones.size(); ++b) {
        // Byte 6 holds the version in its upper four bits and byte 8 the variant in its upper two:
        // 4 + 2 = 6 fixed bits, leaving 128 - 6 = 122.
        const std::uint8_t fixed = b == 6 ? 0xF0 : b == 8 ? 0xC0 : 0x00;
        // For byte 8 the free bits are ~0xC0 & 0xFF = 0x3F. The final mask is needed because ~
        // works on a promoted int and sets the higher bits too.
        EXPECT_EQ(ones[b] & ~fixed & 0xFF, ~fixed & 0xFF) << "byte " << b;
        EXPECT_EQ(zeros[b] & ~fixed & 0xFF, 0) << "byte " << b;
    }
}

struct Parsing {
    std::string text;
    std::optional<std::string> canonical;  // absent: refused
};

// Parsing does not look at the version: the all-zero and all-F texts are accepted. The last row
// gives its length explicitly, since a plain literal would end at the NUL and be only 35
// characters long.
const Parsing parsings[] = {
    {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    {"e621e1f8-c36c-495a-93fc-0c247a3e6e5f", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    {"e621E1f8-C36c-495A-93fC-0c247a3E6e5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5F"},
    {"00000000-0000-0000-0000-000000000000", "00000000-0000-0000-0000-000000000000"},
    {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
    {"", std::nullopt},
    {"E621E1F8C36C495A93FC0C247A3E6E5F", std::nullopt},
    {"{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}", std::nullopt},
    {"E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt},
    {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F0", std::nullopt},
    {"E621E1F8-C36C-495A-93FC-0C247A3E6E5G", std::nullopt},
    {"E621E1F-8C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
    {"E621E1F8_C36C_495A_93FC_0C247A3E6E5F", std::nullopt},
    {" E621E1F8-C36C-495A-93FC-0C247A3E6E5", std::nullopt},
    {"../../../../../../../../../../etc/xx", std::nullopt},
    {"E621E1F8-C36C-495A-93FC-0C247A3E6E/F", std::nullopt},
    {"+621E1F8-C36C-495A-93FC-0C247A3E6E5F", std::nullopt},
    {std::string("E621E1F8-C36C-495A-93FC-0C247A3E6E5\0", 36), std::nullopt},
};

class UuidParsing : public ::testing::TestWithParam<Parsing> {};

TEST_P(UuidParsing, AcceptsOnlyTheCanonicalShape) {
    const auto& row = GetParam();
    const auto parsed = Uuid::parse(row.text);
    ASSERT_EQ(parsed.has_value(), row.canonical.has_value());
    if (parsed) {
        EXPECT_EQ(parsed->text(), *row.canonical);
    }
}

// Rows are named by index, because test names may not hold the hyphens and other signs in the
// texts.
INSTANTIATE_TEST_SUITE_P(Texts, UuidParsing, ::testing::ValuesIn(parsings),
                         [](const auto& info) { return "Text" + std::to_string(info.index); });

}  // namespace
}  // namespace vostrel
