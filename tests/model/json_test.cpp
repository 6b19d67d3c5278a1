/*
 * Checks the JSON form of Config in both directions. Encoding tests compare the text or its parsed
 * form and read it back with decodeConfig. Decoding tests mostly take the document of example(),
 * change one place, and expect either success or an error with a message and the path of the
 * offending member. Cases that a parsed document cannot express, such as repeated members or stray
 * NUL bytes, are written as text instead. Decoding is about form: several documents that it
 * accepts, such as one with three sides, hold a Config that valid() refuses.
 */
#include "model/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

namespace vostrel {
namespace {

using nlohmann::json;

const Chord commandGrave{50, Chord::command, "⌘`"};

// The config behind most tests here. It has five kinds of action, one per rule of the global
// profile, and a second profile; click and scroll are added where they are tested. The decoding
// tables address these rules by key, so renaming or removing one changes what those cases do.
Config example() {
    Config config;
    auto& rules = config.profiles.at("*").rules;
    rules["4/Single click"] = Action::keys({commandGrave});
    rules["3/Long press"] = Action::preset("Back");
    // The space in the path is there to show up as %20 in the written URL.
    rules["3/Single click"] = Action::open(Url::file("/usr/share/applications/a b.desktop", false));
    rules["5/Double click"] = Action::native();
    rules["5/Click and hold"] = Action::disabled();
    config.profiles["com.apple.Safari"] = Profile{"Safari", {{"4/Single click", Action::native()}}};
    return config;
}

// Encodes, or marks the test as failed and gives an empty string, so callers can use it inside an
// expression. error() is asked for just when there is one.
std::string encoded(const Config& config, JsonLayout layout = JsonLayout::compact) {
    auto result = encode(config, layout);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().description);
    return result.ok() ? result.value() : std::string();
}

TEST(JsonEncoding, DefaultConfigRoundTrips) {
    const std::string text = encoded(Config{});
    const json document = json::parse(text);
    // Profiles are an object with the application as key, not an array.
    ASSERT_TRUE(document["profiles"].is_object());
    EXPECT_EQ(document["profiles"].size(), 1u);
    EXPECT_EQ(document["profiles"]["*"]["name"], "All Applications");
    EXPECT_EQ(document["profiles"]["*"]["rules"], json::object());
    auto decoded = decodeConfig(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description;
    // Compares whole configs, so a member lost on the way shows up without being named here.
    EXPECT_EQ(decoded.value(), Config{});
}

TEST(JsonEncoding, ExampleConfigRoundTripsInBothLayouts) {
    // Both layouts must be readable, since they are two spellings of the same document.
    for (JsonLayout layout : {JsonLayout::compact, JsonLayout::indented}) {
        auto decoded = decodeConfig(encoded(example(), layout));
        ASSERT_TRUE(decoded.ok()) << decoded.error().description;
        EXPECT_EQ(decoded.value(), example());
    }
}

// Pins the stored form member by member. A round trip alone would not notice a renamed member if
// encoder and decoder changed together, and files already written would then no longer be
// readable.
TEST(JsonEncoding, WritesTheDocumentLayout) {
    const json document = json::parse(encoded(example()));
    // The count catches a member that was added without a check below.
    EXPECT_EQ(document.size(), 9u);
    EXPECT_EQ(document["version"], 4);
    EXPECT_EQ(document["distance"], 40);
    EXPECT_EQ(document["enabled"], true);
    EXPECT_EQ(document["setup"], false);
    EXPECT_EQ(document["dock"], true);
    EXPECT_EQ(document["sides"], json::parse("[3,4]"));
    const json& rules = document["profiles"]["*"]["rules"];
    // An action is an object with one member named after its kind; the values it carries sit
    // inside as _0, _1 and so on. The flags are a plain number: 1048576 is 2 to the power of 20,
    // the value of Chord::command.
    EXPECT_EQ(rules["4/Single click"],
              json::parse(R"({"keys":{"_0":[{"code":50,"flags":1048576,"name":"⌘`"}]}})"));
    EXPECT_EQ(rules["3/Long press"], json::parse(R"({"preset":{"_0":"Back"}})"));
    EXPECT_EQ(rules["3/Single click"],
              json::parse(R"({"open":{"_0":"file:///usr/share/applications/a%20b.desktop"}})"));
    // Kinds without values still carry an empty object.
    EXPECT_EQ(rules["5/Double click"], json::parse(R"({"native":{}})"));
    EXPECT_EQ(rules["5/Click and hold"], json::parse(R"({"disabled":{}})"));
}

TEST(JsonEncoding, CompactHasNoWhiteSpaceAndExportIsSortedAndIndented) {
    const std::string compact = encoded(example());
    const std::string indented = encoded(example(), JsonLayout::indented);
    EXPECT_EQ(compact.find('\n'), std::string::npos);
    // No string in the example contains a colon followed by a space, so a match could come just
    // from the layout.
    EXPECT_EQ(compact.find(": "), std::string::npos);
    EXPECT_NE(indented.find("\n  \"dock\": true"), std::string::npos);
    // Member names in order: distance, dock, duration, enabled, interval, profiles, setup,
    // sides, version.
    std::size_t last = 0;
    for (const char* name : {"\"distance\"", "\"dock\"", "\"duration\"", "\"enabled\"", "\"interval\"",
                             "\"profiles\"", "\"setup\"", "\"sides\"", "\"version\""}) {
        // The line break, exactly two spaces and the quote match members of the outermost object;
        // deeper ones are indented further.
        const std::size_t at = indented.find(std::string("\n  ") + name);
        ASSERT_NE(at, std::string::npos) << name;
        // Positions must grow from one name to the next. The start value 0 suits the first name as
        // well, because its line break comes after the opening brace, at position 1 or later.
        EXPECT_GT(at, last) << name;
        last = at;
    }
    // Only white space and member order differ.
    EXPECT_EQ(json::parse(compact), json::parse(indented));
    // Takes out line breaks and spaces, those inside strings such as "4/Single click" included.
    // The compact text gets the same treatment, so the remainders can be compared.
    std::string stripped;
    for (char c : indented) {
        if (c != '\n' && c != ' ') stripped += c;
    }
    std::string compactStripped;
    for (char c : compact) {
        if (c != ' ') compactStripped += c;
    }
    // Compares lengths and not the texts, because the two layouts may order their members
    // differently.
    EXPECT_EQ(stripped.size(), compactStripped.size());
}

// Numbers are written with as few digits as still give back the same double: 0.55 stays 0.55,
// without a tail of digits.
TEST(JsonEncoding, WritesShortestRoundTripNumbers) {
    const std::string text = encoded(Config{});
    EXPECT_NE(text.find("\"duration\":0.55"), std::string::npos) << text;
    EXPECT_NE(text.find("\"interval\":0.28"), std::string::npos) << text;

    Config config;
    // The sum is not the double nearest to 0.3, so it needs all 17 digits: 0.30000000000000004.
    // Rounding it to 0.3 would change the value.
    config.duration = 0.1 + 0.2;
    config.interval = 1.0;
    const std::string sum = encoded(config);
    EXPECT_NE(sum.find("\"duration\":0.30000000000000004"), std::string::npos) << sum;
    // This search accepts 1 and 1.0 alike.
    EXPECT_NE(sum.find("\"interval\":1"), std::string::npos) << sum;
}

TEST(JsonEncoding, DoublesReadBackExactly) {
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> seconds(0.0, 10.0);
    for (int i = 0; i < 2000; ++i) {
        Config config;
        // Values up to 10 go beyond what valid() allows for a duration; neither encoding nor
        // decoding minds.
        config.duration = seconds(random);
        // Scaling by a power of two keeps the digits of the double and moves just its exponent: 10
        // becomes about 9.1e-12. This covers very small numbers, which tend to be written with an
        // exponent.
        config.interval = std::ldexp(seconds(random), -40);
        auto decoded = decodeConfig(encoded(config));
        ASSERT_TRUE(decoded.ok());
        // Exact equality is intended: a difference in the last bit is already a failure.
        EXPECT_EQ(decoded.value().duration, config.duration);
        EXPECT_EQ(decoded.value().interval, config.interval);
    }
}

// A double has 53 significant bits, so flags that passed through one would be rounded:
// 9223372036854775809, which is 2 to the power of 63 plus 1, would come back without its last bit.
// Both numbers are therefore searched in the text and read back. The codes 65535 and 0 are the two
// ends of their range.
TEST(JsonEncoding, FlagsKeepEveryBitOfSixtyFourExactly) {
    Config config;
    const std::uint64_t all = std::numeric_limits<std::uint64_t>::max();
    config.profiles.at("*").rules["4/Single click"] =
        Action::keys({{65535, all, "x"}, {0, (1ULL << 63) | 1, "y"}});
    const std::string text = encoded(config);
    EXPECT_NE(text.find("\"flags\":18446744073709551615"), std::string::npos);
    EXPECT_NE(text.find("\"flags\":9223372036854775809"), std::string::npos);
    auto decoded = decodeConfig(text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), config);
}

TEST(JsonEncoding, EscapesOnlyWhatJsonRequires) {
    Config config;
    // The space after \x01 ends the hexadecimal escape. The name mixes characters that JSON
    // requires to be escaped with three that it does not: ⌘, é and the slash.
    config.profiles.at("*").name = "Quote \" backslash \\ line\n tab\t bell\x01 ⌘ é /";
    const std::string text = encoded(config);
    EXPECT_NE(text.find(R"(Quote \" backslash \\ line\n tab\t bell\u0001 ⌘ é /)"),
              std::string::npos)
        << text;
    auto decoded = decodeConfig(text);
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value(), config);
}

// JSON has no notation for NaN or the infinities, so encode must report an error. One config per
// member shows that duration and interval are checked independently, and the two calls cover both
// layouts.
TEST(JsonEncoding, FailsOnlyForNumbersJsonCannotHold) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()}) {
        Config duration;
        duration.duration = bad;
        EXPECT_FALSE(encode(duration).ok());
        Config interval;
        interval.interval = bad;
        EXPECT_FALSE(encode(interval, JsonLayout::indented).ok());
    }
}

TEST(JsonEncoding, RefusesTextThatIsNotUtf8) {
    Config config;
    // 0xC3 opens a sequence of two bytes in UTF-8, but the string ends there.
    config.profiles.at("*").name = "bad \xC3";
    EXPECT_FALSE(encode(config).ok());
}

// Decoding: a valid document changed in one place.

json document() {
    // Parses anew on each call, so a case can change its document freely.
    return json::parse(encoded(example()));
}

// One row of the decoding tables: a change to a valid document and the error it must lead to. Rows
// that still decode leave both texts empty.
struct DecodeCase {
    const char* what;
    std::function<void(json&)> change;
    // Empty when the document still decodes.
    std::string description;
    // The path to the offending value: member names joined by dots, array positions in brackets
    // counted from zero, as in "sides[1]".
    std::string location;
};

class JsonDecoding : public ::testing::TestWithParam<DecodeCase> {};

// Writes the changed document out as text and decodes that. An empty description selects the
// branch that expects success.
TEST_P(JsonDecoding, RefusesTheWholeDocumentOrReadsIt) {
    const DecodeCase& c = GetParam();
    json changed = document();
    c.change(changed);
    auto decoded = decodeConfig(changed.dump());
    if (c.description.empty()) {
        EXPECT_TRUE(decoded.ok()) << c.what << ": " << decoded.error().description;
        // There is no error to inspect after a success.
        return;
    }
    // Must stop the test here, because the next lines read error().
    ASSERT_FALSE(decoded.ok()) << c.what;
    // A part of the message is enough, so the tables can give just the telling words. The location
    // has to match in full.
    EXPECT_NE(decoded.error().description.find(c.description), std::string::npos)
        << c.what << ": " << decoded.error().description;
    EXPECT_EQ(decoded.error().location, c.location) << c.what;
}

// The order matters: firstChord is built from rules, and globals of one source file are
// initialised from top to bottom.
const std::string rules = "profiles.*.rules.";
const std::string firstChord = rules + "4/Single click.keys._0[0]";

// Indexing creates what is missing, so a key that is not in the example starts as null and turns
// into an object once a member is set in it. The click and scroll cases depend on this.
json& rule(json& d, const char* key) {
    return d["profiles"]["*"]["rules"][key];
}
// The first chord of the example's key action. It works as long as "4/Single click" holds keys, so
// a case must not replace that rule before calling it.
json& chord(json& d) {
    return rule(d, "4/Single click")["keys"]["_0"][0];
}

// Every known member is required, while an unknown one is ignored. Types are not converted: 1 is
// not true, and "0.5" is not a number. A whole number may be written with a fraction of zero, so
// 3.0 is an integer and 3.5 is not, and a duration may be written as 1. An integer must fit 64
// bits with sign: 9223372036854775808 is one too many. Version -1 decodes, since it has the right
// type.
INSTANTIATE_TEST_SUITE_P(
    ConfigMembers, JsonDecoding,
    ::testing::Values(
        DecodeCase{"no version", [](json& d) { d.erase("version"); }, "is missing", "version"},
        DecodeCase{"no enabled", [](json& d) { d.erase("enabled"); }, "is missing", "enabled"},
        DecodeCase{"no setup", [](json& d) { d.erase("setup"); }, "is missing", "setup"},
        DecodeCase{"no dock", [](json& d) { d.erase("dock"); }, "is missing", "dock"},
        DecodeCase{"no sides", [](json& d) { d.erase("sides"); }, "is missing", "sides"},
        DecodeCase{"no profiles", [](json& d) { d.erase("profiles"); }, "is missing", "profiles"},
        DecodeCase{"no duration", [](json& d) { d.erase("duration"); }, "is missing", "duration"},
        DecodeCase{"no interval", [](json& d) { d.erase("interval"); }, "is missing", "interval"},
        DecodeCase{"extra member", [](json& d) { d["comment"] = "mine"; }, "", ""},
        DecodeCase{"enabled 1", [](json& d) { d["enabled"] = 1; }, "true or false", "enabled"},
        DecodeCase{"dock null", [](json& d) { d["dock"] = nullptr; }, "true or false", "dock"},
        DecodeCase{"setup as text", [](json& d) { d["setup"] = "true"; }, "true or false", "setup"},
        DecodeCase{"duration 1", [](json& d) { d["duration"] = 1; }, "", ""},
        DecodeCase{"duration as text", [](json& d) { d["duration"] = "0.5"; }, "a number",
                   "duration"},
        DecodeCase{"interval null", [](json& d) { d["interval"] = nullptr; }, "a number",
                   "interval"},
        DecodeCase{"version 3.5", [](json& d) { d["version"] = 3.5; }, "integer", "version"},
        DecodeCase{"version 3.0", [](json& d) { d["version"] = 3.0; }, "", ""},
        DecodeCase{"version -1", [](json& d) { d["version"] = -1; }, "", ""},
        DecodeCase{"version above 64 bits", [](json& d) { d["version"] = 9223372036854775808ULL; },
                   "integer", "version"},
        DecodeCase{"version 1e300", [](json& d) { d["version"] = 1e300; }, "integer", "version"},
        DecodeCase{"version true", [](json& d) { d["version"] = true; }, "integer", "version"},
        DecodeCase{"sides not an array", [](json& d) { d["sides"] = 3; }, "an array", "sides"},
        DecodeCase{"side as text",
                   [](json& d) {
                       // The second element is wrong, so the path must say sides[1]; naming just
                       // the array would not be enough.
                       d["sides"] = json::array({3, "4"});
                   },
                   "integer", "sides[1]"},
        DecodeCase{"side with fraction",
                   [](json& d) {
                       // The 4 after it is fine; the path points at the first element.
                       d["sides"] = json::array({3.5, 4});
                   },
                   "integer", "sides[0]"},
        DecodeCase{"three sides decode",
                   [](json& d) {
                       // The decoder takes a list of any length it meets here; the rule of exactly
                       // two sides belongs to valid().
                       d["sides"] = json::array({3, 4, 5});
                   },
                   "", ""}));

// The path contains the profile's own key, so an entry "x" is reported as profiles.x. A profile
// needs both name and rules, even if the rules are empty. An object without profiles decodes,
// although valid() refuses the resulting config.
INSTANTIATE_TEST_SUITE_P(
    Profiles, JsonDecoding,
    ::testing::Values(
        DecodeCase{"profiles as array", [](json& d) { d["profiles"] = json::array(); }, "an object",
                   "profiles"},
        DecodeCase{"profile as text", [](json& d) { d["profiles"]["x"] = "x"; }, "an object",
                   "profiles.x"},
        DecodeCase{"profile without name", [](json& d) { d["profiles"]["*"].erase("name"); },
                   "is missing", "profiles.*.name"},
        DecodeCase{"profile without rules", [](json& d) { d["profiles"]["*"].erase("rules"); },
                   "is missing", "profiles.*.rules"},
        DecodeCase{"rules as array", [](json& d) { d["profiles"]["*"]["rules"] = json::array(); },
                   "an object", "profiles.*.rules"},
        DecodeCase{"profile name null", [](json& d) { d["profiles"]["*"]["name"] = nullptr; },
                   "a string", "profiles.*.name"},
        DecodeCase{"no profiles at all decode", [](json& d) { d["profiles"] = json::object(); }, "",
                   ""}));

// An action must have exactly one member that names a known kind. Unknown members are left out of
// the count: beside native they do no harm, but alone they leave the count at zero. The values of
// native and disabled must be objects, whose contents are ignored. Unknown presets and empty key
// lists decode and are left to valid(), whereas text that is not a URL is refused here, because no
// Url can be made from it.
INSTANTIATE_TEST_SUITE_P(
    Actions, JsonDecoding,
    ::testing::Values(
        DecodeCase{"preset and keys",
                   [](json& d) {
                       // The rule already has keys, so this makes two known members. The nested
                       // braces form an object with the member _0, not an array, because the inner
                       // pair starts with a string.
                       rule(d, "4/Single click")["preset"] = {{"_0", "Back"}};
                   },
                   "Invalid number of keys found, expected one.", rules + "4/Single click"},
        DecodeCase{"empty action", [](json& d) { rule(d, "4/Single click") = json::object(); },
                   "Invalid number of keys found, expected one.", rules + "4/Single click"},
        DecodeCase{"only unknown members",
                   [](json& d) {
                       // Replaces the whole action, so the misspelt kind stands alone and nothing
                       // known remains.
                       rule(d, "4/Single click") = {{"nativ", json::object()}};
                   },
                   "Invalid number of keys found, expected one.", rules + "4/Single click"},
        DecodeCase{"native and disabled",
                   [](json& d) { rule(d, "5/Double click")["disabled"] = json::object(); },
                   "Invalid number of keys found, expected one.", rules + "5/Double click"},
        DecodeCase{"native with an unknown member",
                   [](json& d) { rule(d, "5/Double click")["x"] = 1; }, "", ""},
        DecodeCase{"native true", [](json& d) { rule(d, "5/Double click")["native"] = true; },
                   "an object", rules + "5/Double click.native"},
        DecodeCase{"native with members",
                   [](json& d) {
                       rule(d, "5/Double click")["native"] = {{"_0", 1}};
                   },
                   "", ""},
        DecodeCase{"disabled with members",
                   [](json& d) {
                       rule(d, "5/Click and hold")["disabled"] = {{"a", nullptr}};
                   },
                   "", ""},
        DecodeCase{"action as array", [](json& d) { rule(d, "5/Double click") = json::array(); },
                   "an object", rules + "5/Double click"},
        DecodeCase{"preset without _0",
                   [](json& d) { rule(d, "3/Long press")["preset"] = json::object(); },
                   "is missing", rules + "3/Long press.preset._0"},
        DecodeCase{"preset number", [](json& d) { rule(d, "3/Long press")["preset"]["_0"] = 1; },
                   "a string", rules + "3/Long press.preset._0"},
        DecodeCase{"unknown preset decodes",
                   [](json& d) { rule(d, "3/Long press")["preset"]["_0"] = "Nope"; }, "", ""},
        DecodeCase{"open not a URL",
                   [](json& d) { rule(d, "3/Single click")["open"]["_0"] = "http://a b/"; },
                   "a URL", rules + "3/Single click.open._0"},
        DecodeCase{"open empty", [](json& d) { rule(d, "3/Single click")["open"]["_0"] = ""; },
                   "a URL", rules + "3/Single click.open._0"},
        DecodeCase{
            "open web address",
            [](json& d) { rule(d, "3/Single click")["open"]["_0"] = "https://example.org/x?y#z"; },
            "", ""},
        DecodeCase{"keys not an array",
                   [](json& d) { rule(d, "4/Single click")["keys"]["_0"] = json::object(); },
                   "an array", rules + "4/Single click.keys._0"},
        DecodeCase{"keys empty decode",
                   [](json& d) { rule(d, "4/Single click")["keys"]["_0"] = json::array(); }, "",
                   ""}));

// The example has no rule "4/Drag up", so this creates it together with an empty click member. The
// cases then assign the value, and the rest of the document stays valid.
json& click(json& d) {
    return rule(d, "4/Drag up")["click"];
}
// Uses a different rule than click(), so the two helpers never write into the same action.
json& scroll(json& d) {
    return rule(d, "4/Drag down")["scroll"];
}
// The paths of the values: _0 is the button of a click or the direction of a scroll, _1 the number
// of notches.
const std::string clickButton = rules + "4/Drag up.click._0";
const std::string scrollDirection = rules + "4/Drag down.scroll._0";
const std::string scrollNotches = rules + "4/Drag down.scroll._1";

// Here the decoder does check ranges: buttons 0 to 15 and notches 1 to 20, limits included. Wrong
// type, fraction and wrong size share one message that states the range. Directions are four exact
// lower-case words, so "Up" is refused as well.
INSTANTIATE_TEST_SUITE_P(
    ClickAndScroll, JsonDecoding,
    ::testing::Values(
        DecodeCase{"click middle", [](json& d) { click(d) = {{"_0", 2}}; }, "", ""},
        DecodeCase{"click 15", [](json& d) { click(d) = {{"_0", 15}}; }, "", ""},
        DecodeCase{"click 16", [](json& d) { click(d) = {{"_0", 16}}; },
                   "an integer from 0 to 15", clickButton},
        DecodeCase{"click -1", [](json& d) { click(d) = {{"_0", -1}}; },
                   "an integer from 0 to 15", clickButton},
        DecodeCase{"click 2.5", [](json& d) { click(d) = {{"_0", 2.5}}; },
                   "an integer from 0 to 15", clickButton},
        DecodeCase{"click as text", [](json& d) { click(d) = {{"_0", "2"}}; },
                   "an integer from 0 to 15", clickButton},
        DecodeCase{"click without _0", [](json& d) { click(d) = json::object(); }, "is missing",
                   clickButton},
        DecodeCase{"click not an object", [](json& d) { click(d) = 2; }, "an object",
                   rules + "4/Drag up.click"},
        DecodeCase{"click and scroll",
                   [](json& d) {
                       click(d) = {{"_0", 2}};
                       // Written into "4/Drag up" by hand, because scroll() would add it to
                       // another rule and leave two valid actions instead of one with two kinds.
                       rule(d, "4/Drag up")["scroll"] = {{"_0", "up"}, {"_1", 1}};
                   },
                   "Invalid number of keys found, expected one.", rules + "4/Drag up"},
        DecodeCase{"scroll left 20", [](json& d) { scroll(d) = {{"_0", "left"}, {"_1", 20}}; },
                   "", ""},
        DecodeCase{"scroll notches first",
                   [](json& d) {
                       scroll(d) = json::parse(R"({"_1":3,"_0":"right"})");
                   },
                   "", ""},
        DecodeCase{"scroll sideways", [](json& d) { scroll(d) = {{"_0", "sideways"}, {"_1", 1}}; },
                   R"(one of "up", "down", "left" and "right")", scrollDirection},
        DecodeCase{"scroll Up", [](json& d) { scroll(d) = {{"_0", "Up"}, {"_1", 1}}; },
                   R"(one of "up", "down", "left" and "right")", scrollDirection},
        DecodeCase{"scroll direction number", [](json& d) { scroll(d) = {{"_0", 1}, {"_1", 1}}; },
                   R"(one of "up", "down", "left" and "right")", scrollDirection},
        DecodeCase{"scroll 0 notches", [](json& d) { scroll(d) = {{"_0", "up"}, {"_1", 0}}; },
                   "an integer from 1 to 20", scrollNotches},
        DecodeCase{"scroll 21 notches", [](json& d) { scroll(d) = {{"_0", "up"}, {"_1", 21}}; },
                   "an integer from 1 to 20", scrollNotches},
        DecodeCase{"scroll notches as text",
                   [](json& d) { scroll(d) = {{"_0", "up"}, {"_1", "3"}}; },
                   "an integer from 1 to 20", scrollNotches},
        DecodeCase{"scroll without _1", [](json& d) { scroll(d) = {{"_0", "up"}}; }, "is missing",
                   scrollNotches},
        DecodeCase{"scroll without _0", [](json& d) { scroll(d) = {{"_1", 2}}; }, "is missing",
                   scrollDirection},
        DecodeCase{"no distance", [](json& d) { d.erase("distance"); }, "is missing", "distance"},
        DecodeCase{"distance as text", [](json& d) { d["distance"] = "40"; }, "integer",
                   "distance"},
        DecodeCase{"distance 40.5", [](json& d) { d["distance"] = 40.5; }, "integer", "distance"},
        // Before version 4 the member is unknown, so whatever it holds is ignored.
        DecodeCase{"version 3 without distance",
                   [](json& d) {
                       // The version makes the difference: the same removal under version 4 is the
                       // error in "no distance" above.
                       d["version"] = 3;
                       d.erase("distance");
                   },
                   "", ""},
        DecodeCase{"version 3 with a bad distance",
                   [](json& d) {
                       d["version"] = 3;
                       // Text is refused here under version 4, but version 3 does not look at it.
                       d["distance"] = "far";
                   },
                   "", ""}));

TEST(JsonEncoding, WritesClickAndScrollInTheTaggedVariantForm) {
    Config config;
    // Differs from the default of 40, so the round trip proves that the number was read and not
    // just filled in.
    config.distance = 90;
    // Has to be a reference; a copy would leave the config without rules.
    auto& rules = config.profiles.at("*").rules;
    rules["4/Single click"] = Action::click(2);
    rules["4/Drag left"] = Action::scroll(Action::Scroll::Direction::left, 3);
    const json document = json::parse(encoded(config));
    EXPECT_EQ(document["distance"], 90);
    const json& written = document["profiles"]["*"]["rules"];
    EXPECT_EQ(written["4/Single click"], json::parse(R"({"click":{"_0":2}})"));
    // A scroll carries two values: the direction as a word in _0 and the notches in _1.
    EXPECT_EQ(written["4/Drag left"], json::parse(R"({"scroll":{"_0":"left","_1":3}})"));
    for (JsonLayout layout : {JsonLayout::compact, JsonLayout::indented}) {
        auto decoded = decodeConfig(encoded(config, layout));
        ASSERT_TRUE(decoded.ok()) << decoded.error().description;
        EXPECT_EQ(decoded.value(), config);
    }
}

// A code is an integer from 0 to 65535, and flags are an unsigned number of 64 bits. The float
// 18446744073709551616.0 is exactly 2 to the power of 64, one above the largest value, so it must
// be refused and not wrap to 0. Code, flags and name have no defaults; the cases remove flags and
// name in turn.
INSTANTIATE_TEST_SUITE_P(
    Chords, JsonDecoding,
    ::testing::Values(
        DecodeCase{"code 70000", [](json& d) { chord(d)["code"] = 70000; },
                   "an integer from 0 to 65535", firstChord + ".code"},
        DecodeCase{"code 65535", [](json& d) { chord(d)["code"] = 65535; }, "", ""},
        DecodeCase{"code -1", [](json& d) { chord(d)["code"] = -1; }, "an integer from 0 to 65535",
                   firstChord + ".code"},
        DecodeCase{"code 50.5", [](json& d) { chord(d)["code"] = 50.5; },
                   "an integer from 0 to 65535", firstChord + ".code"},
        DecodeCase{"code as text", [](json& d) { chord(d)["code"] = "50"; },
                   "an integer from 0 to 65535", firstChord + ".code"},
        DecodeCase{"flags -1", [](json& d) { chord(d)["flags"] = -1; }, "unsigned 64-bit",
                   firstChord + ".flags"},
        DecodeCase{"flags 2^64 as float",
                   [](json& d) { chord(d)["flags"] = 18446744073709551616.0; }, "unsigned 64-bit",
                   firstChord + ".flags"},
        DecodeCase{"no flags", [](json& d) { chord(d).erase("flags"); }, "is missing",
                   firstChord + ".flags"},
        DecodeCase{"no name", [](json& d) { chord(d).erase("name"); }, "is missing",
                   firstChord + ".name"},
        DecodeCase{"name null", [](json& d) { chord(d)["name"] = nullptr; }, "a string",
                   firstChord + ".name"},
        DecodeCase{"chord as number", [](json& d) { chord(d) = 5; }, "an object", firstChord},
        DecodeCase{"second chord broken",
                   [](json& d) {
                       // The added chord lacks both flags and name. The expected path names flags,
                       // so the decoder has to look for that member before name.
                       rule(d, "4/Single click")["keys"]["_0"].push_back({{"code", 1}});
                   },
                   "is missing", rules + "4/Single click.keys._0[1].flags"}));

// A plain test can share this name with the tables, as theirs carry a prefix such as
// Chords/JsonDecoding.
TEST(JsonDecoding, ReadsFlagsAsThePlainUnsignedNumber) {
    json d = document();
    chord(d)["flags"] = 1048576;
    auto decoded = decodeConfig(d.dump());
    ASSERT_TRUE(decoded.ok());
    const auto* keys =
        decoded.value().profiles.at("*").rules.at("4/Single click").as<Action::Keys>();
    // as() gives null when the action is of another kind, so this check must stop the test before
    // chords is read.
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->chords.at(0).flags, Chord::command);
    EXPECT_EQ(decoded.value().duration, 0.55);
}

// The table shows that an integer duration decodes; here the value itself is compared, 1 becoming
// 1.0.
TEST(JsonDecoding, ReadsDurationGivenAsAnInteger) {
    json d = document();
    d["duration"] = 1;
    auto decoded = decodeConfig(d.dump());
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(decoded.value().duration, 1.0);
}

// Written as text because a parsed document would lose the escapes. JSON allows \/ for a slash,
// and it has to be undone in member names as well as in values: the rule is looked up as "4/Single
// click". The text is of version 3 and so needs no distance.
TEST(JsonDecoding, AcceptsEscapedSlashes) {
    const std::string text =
        R"({"version":3,"enabled":true,"setup":false,"dock":true,"sides":[3,4],"duration":0.55,)"
        R"("interval":0.28,"profiles":{"*":{"name":"All Applications","rules":{"4\/Single click":)"
        R"({"open":{"_0":"https:\/\/example.org\/a"}}}}}})";
    auto decoded = decodeConfig(text);
    ASSERT_TRUE(decoded.ok()) << decoded.error().description;
    const Action& action = decoded.value().profiles.at("*").rules.at("4/Single click");
    ASSERT_TRUE(action.is<Action::Open>());
    EXPECT_EQ(action.as<Action::Open>()->url.absolute(), "https://example.org/a");
}

// A version 4 document as text, complete except for profiles, which the caller supplies. The fixed
// part ends with a comma, so the given members must not be empty or start with one. What they
// repeat comes later in the text than the fixed part, which the duplicate cases rely on.
std::string withMembers(const std::string& members) {
    return R"({"version":4,"enabled":true,"setup":false,"dock":true,"sides":[3,4],)"
           R"("duration":0.55,"interval":0.28,"distance":40,)" +
           members + "}";
}

// Carries raw text, since a parsed document holds just one value per name.
struct DuplicateCase {
    const char* what;
    std::string text;
    bool decodes;
};

class JsonDuplicates : public ::testing::TestWithParam<DuplicateCase> {};

// When a member is repeated, the last one decides, and errors in earlier ones are forgotten. This
// forbids reporting a bad value as soon as it is seen: the verdict has to wait until the object is
// complete.
TEST_P(JsonDuplicates, TheLastOfRepeatedMembersCounts) {
    auto decoded = decodeConfig(GetParam().text);
    EXPECT_EQ(decoded.ok(), GetParam().decodes)
        << GetParam().what << ": " << (decoded.ok() ? "" : decoded.error().description);
}

// The smallest profiles member that is also valid: the global profile without rules.
const std::string globalOnly = R"("profiles":{"*":{"name":"All Applications","rules":{}}})";

// The fixed part already has "dock":true, so the first case holds true, 1 and false in that order
// and decodes because of the false. The rule is tried at several depths: members of the document,
// whole profiles, rules and the kind of an action. A kind written twice counts as one, so it does
// not break the demand for exactly one. Two more cases show that ignored members may nest freely.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonDuplicates,
    ::testing::Values(
        DuplicateCase{"bad then good member", withMembers(globalOnly + R"(,"dock":1,"dock":false)"),
                      true},
        DuplicateCase{"good then bad member", withMembers(globalOnly + R"(,"dock":false,"dock":1)"),
                      false},
        DuplicateCase{"broken profiles then good ones",
                      withMembers(R"("profiles":{"*":{"name":1}},)" + globalOnly), true},
        DuplicateCase{"good profiles then broken ones",
                      withMembers(globalOnly + R"(,"profiles":{"*":{"name":1}})"), false},
        DuplicateCase{"rule repeated, last one good",
                      withMembers(R"("profiles":{"*":{"name":"A","rules":{"4/Single click":{},)"
                                  R"("4/Single click":{"native":{}}}}})"),
                      true},
        DuplicateCase{"case repeated counts once",
                      withMembers(R"("profiles":{"*":{"name":"A","rules":{"4/Single click":)"
                                  R"({"preset":{"_0":1},"preset":{"_0":"Back"}}}}})"),
                      true},
        DuplicateCase{"unknown member holding anything",
                      withMembers(globalOnly + R"(,"x":[[{"a":[null,{"b":{}}]}],1,"s"])"), true},
        DuplicateCase{"native payload holding anything",
                      withMembers(R"("profiles":{"*":{"name":"A","rules":{"4/Single click":)"
                                  R"({"native":{"a":[{"b":[]}],"c":null}}}}})"),
                      true}));

// Has no location, because these texts mostly fail before a member is reached. The description is
// compared in full.
struct TextCase {
    const char* what;
    std::string text;
    std::string description;
};

class JsonText : public ::testing::TestWithParam<TextCase> {};

TEST_P(JsonText, RefusesWhatIsNotAConfigObject) {
    auto decoded = decodeConfig(GetParam().text);
    ASSERT_FALSE(decoded.ok()) << GetParam().what;
    EXPECT_EQ(decoded.error().description, GetParam().description) << GetParam().what;
}

// Three stages fail with messages of their own: text that is not JSON, JSON that is not an object,
// and an object without the first member asked for, version. The NUL cases follow a complete
// document with a NUL byte. Code that took the text for a C string would stop there and accept it,
// so the whole length must be read. In the last case the explicit length 7 keeps the NUL after the
// comma inside the string.
INSTANTIATE_TEST_SUITE_P(
    Texts, JsonText,
    ::testing::Values(
        TextCase{"empty bytes", "", "The data is not valid JSON."},
        TextCase{"cut short", R"({"version":3,)", "The data is not valid JSON."},
        TextCase{"trailing text", "{} x", "The data is not valid JSON."},
        TextCase{"comment", "/* c */ {}", "The data is not valid JSON."},
        TextCase{"bad UTF-8", "{\"a\":\"\xFF\"}", "The data is not valid JSON."},
        TextCase{"array", "[]", "The document must be an object."},
        TextCase{"null", "null", "The document must be an object."},
        TextCase{"number", "3", "The document must be an object."},
        TextCase{"empty object", "{}", "The member \"version\" is missing."},
        TextCase{"NUL then garbage", withMembers(globalOnly) + '\0' + "x",
                 "The data is not valid JSON."},
        TextCase{"NUL then a second document",
                 withMembers(globalOnly) + '\0' + withMembers(globalOnly),
                 "The data is not valid JSON."},
        TextCase{"NUL at the end", withMembers(globalOnly) + '\0', "The data is not valid JSON."},
        TextCase{"NUL between members", withMembers(globalOnly + std::string(",\0\"x\":1", 7)),
                 "The data is not valid JSON."}));

TEST(JsonDecoding, ReadsAnEscapedNulInsideAString) {
    auto decoded = decodeConfig(
        withMembers(R"("profiles":{"*":{"name":"All\u0000Applications","rules":{}}})"));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description;
    EXPECT_EQ(decoded.value().profiles.at("*").name, std::string("All\0Applications", 16));
}

// Checks the form of single actions as JSON values, without a config around them or any text
// layout.
TEST(JsonParts, ActionsUseTheTaggedVariantForm) {
    EXPECT_EQ(toJson(Action::native()), json::parse(R"({"native":{}})"));
    EXPECT_EQ(toJson(Action::preset("Copy")), json::parse(R"({"preset":{"_0":"Copy"}})"));
    EXPECT_EQ(toJson(Action::keys({{96, 0, "F5"}})),
              json::parse(R"({"keys":{"_0":[{"code":96,"flags":0,"name":"F5"}]}})"));
}

}  // namespace
}  // namespace vostrel

namespace vostrel {
namespace {

TEST(JsonDecoding, SkipsDeeplyNestedUnknownMembersWithoutRecursing) {
    // Deep enough that one function call per level could exhaust the stack. An unknown member must
    // therefore be skipped by counting or with memory from the heap.
    const std::size_t depth = 300000;
    const std::string nested = std::string(depth, '[') + std::string(depth, ']');
    auto decoded = decodeConfig(withMembers(globalOnly + ",\"deep\":" + nested));
    ASSERT_TRUE(decoded.ok()) << decoded.error().description;
    // The fixed members and globalOnly spell out the start values, so the result equals a default
    // Config once the deep member has been dropped.
    EXPECT_EQ(decoded.value(), Config{});
    // Unbalanced, the same depth is simply not JSON.
    EXPECT_FALSE(
        decodeConfig(withMembers(globalOnly + ",\"deep\":" + std::string(depth, '['))).ok());
}

}  // namespace
}  // namespace vostrel
