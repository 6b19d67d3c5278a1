/*
 * Checks graphemeCount and upperCase against tables of literal input and expected output, each
 * table feeding one parameterised test. The separate tests cover what a short table row shows
 * poorly: long inputs, agreement between the two ways of counting, and independence from the
 * default locale. The locale test changes process-wide ICU state, so it puts the old default back
 * before it checks its result.
 */
#include "model/text.hpp"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include "escaped.hpp"

#include <random>
#include <string>
#include <string_view>

namespace vostrel {
namespace {

using testing::escaped;

struct Count {
    const char* text;
    std::size_t graphemes;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Count. Without it a failing case would be shown as the raw bytes of the struct, pointer
// included.
void PrintTo(const Count& c, std::ostream* os) {
    *os << escaped(c.text);
}

class GraphemeCount : public ::testing::TestWithParam<Count> {};

TEST_P(GraphemeCount, CountsUserPerceivedCharacters) {
    EXPECT_EQ(graphemeCount(GetParam().text), GetParam().graphemes) << GetParam().text;
}

// CR before LF is one grapheme but LF before CR is two, so a, CRLF, b, LF, CR gives 5. The last
// literal is split because b is a hex digit and would otherwise be read as part of the \xFF
// escape.
INSTANTIATE_TEST_SUITE_P(Texts, GraphemeCount,
                         ::testing::Values(Count{"", 0}, Count{"Copy", 4}, Count{"\r\n", 1},
                                           Count{"a\r\nb\n\r", 5},
                                           Count{"\xC3\xA9", 1},            // é precomposed
                                           Count{"e\xCC\x81", 1},           // e + combining acute
                                           Count{"⌃⌥⇧⌘Space", 9},           // modifier symbols
                                           Count{"👍🏽", 1},            // emoji + skin tone
                                           Count{"👨‍👩‍👧", 1},  // ZWJ family
                                           Count{"🇩🇪🇫🇷", 2},                // two flags
                                           Count{"한국어", 3},
                                           Count{"நி", 1},    // Tamil + vowel sign
                                           Count{"\xFF", 1},  // malformed byte
                                           Count{"a\xFF"
                                                 "b",
                                                 3}));

TEST(GraphemeCount, CountsLongTextsPastTheAsciiPath) {
    std::string flags;
    for (int i = 0; i < 300; ++i) flags += "🇯🇵";
    // Regional indicators pair up from the start, so 600 code points in a row make 300 flags.
    EXPECT_EQ(graphemeCount(flags), 300u);
    EXPECT_EQ(graphemeCount(std::string(256, 'x') + "é"), 257u);
}

// Plain ASCII is counted without the break iterator; appending one non-ASCII character sends
// the same text through it, which must agree.
TEST(GraphemeCount, AsciiAgreesWithTheBreakIterator) {
    std::mt19937 random(11);
    const std::string alphabet = "ab\r\n\t \x01\x7F";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int i = 0; i < 12; ++i) text.push_back(alphabet[pick(random)]);
        // é does not join the character before it, so it adds exactly one, even after a trailing
        // CR.
        EXPECT_EQ(graphemeCount(text + "\xC3\xA9"), graphemeCount(text) + 1);
    }
}

struct Upper {
    const char* text;
    const char* upper;
};

void PrintTo(const Upper& c, std::ostream* os) {
    *os << escaped(c.text);
}

class UpperCase : public ::testing::TestWithParam<Upper> {};

TEST_P(UpperCase, MapsByUnicodeDefaults) {
    EXPECT_EQ(upperCase(GetParam().text), GetParam().upper) << GetParam().text;
}

// A mapping may lengthen the text, as ß to SS, and characters without an uppercase form come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Texts, UpperCase,
                         ::testing::Values(Upper{"", ""}, Upper{"k", "K"}, Upper{"K", "K"},
                                           Upper{"1", "1"}, Upper{"!", "!"}, Upper{"`", "`"},
                                           Upper{"ß", "SS"}, Upper{"ﬁ", "FI"}, Upper{"é", "É"},
                                           Upper{"i", "I"}, Upper{"ı", "I"}, Upper{"ё", "Ё"},
                                           Upper{"ǆ", "Ǆ"}, Upper{"ω", "Ω"}, Upper{"ü", "Ü"},
                                           Upper{"あ", "あ"}, Upper{"⌘", "⌘"}));

// The user's locale must not change key names: in Turkish "i" would become "İ".
TEST(UpperCase, IgnoresTheDefaultLocale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale previous = icu::Locale::getDefault();
    icu::Locale::setDefault(icu::Locale("tr", "TR"), status);
    ASSERT_TRUE(U_SUCCESS(status));
    // Taken while Turkish is the default; the comparison waits until the old locale is restored.
    const std::string upper = upperCase("i");
    icu::Locale::setDefault(previous, status);
    EXPECT_EQ(upper, "I");
}

}  // namespace
}  // namespace vostrel
