/*
 * Checks how stored settings are decoded, migrated, validated and recovered through `Store::read`
 * and `Store::load`. The read tests encode a default `Config`, alter the resulting JSON and look
 * at either the decoded value or the kind of error: decoding errors name a member or path, while
 * validity errors share one fixed message. The load tests put such bytes into a fake preference
 * store and then examine the returned configuration, the notice and what was written, in which
 * order. A timing group compares floods of malformed input with a large valid document, so that
 * refusing stays proportional to size. The last test repeats a migration over real files in a
 * temporary folder.
 */
#include "model/store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "fake_preferences.hpp"
#include "model/json.hpp"
#include "platform/prefs/file_preferences.hpp"

namespace vostrel {
namespace {

using nlohmann::json;
using testing::FakePreferences;

// The chord that migration puts in place of the "Next window" preset. Tests also use it where they
// need an ordinary valid keys action.
const Chord commandGrave{50, Chord::command, "\u2318\u0060"};

// Uses EXPECT rather than ASSERT because ASSERT needs a function returning void. If encoding
// fails, the test is marked failed but goes on with an empty text, so later failures in the same
// test may only follow from this one.
std::string bytes(const Config& config) {
    auto text = encode(config);
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

// A stored document of an older version: the current encoding with rules the current
// validity rules would not allow.
std::string stored(std::int64_t version, const std::map<std::string, json>& rules,
                   bool enabled = true) {
    // Starting from the default encoding gives the document all current members, `distance`
    // included, whatever version is then written into it. Tests about a missing member must erase
    // it themselves.
    json document = json::parse(bytes(Config{}));
    document["version"] = version;
    document["enabled"] = enabled;
    // Rules enter as raw JSON under the global profile `*`, past any check made when building a
    // `Config`. That is how keys such as "4/Move left" get into a document. A rule already present
    // under the same key is overwritten.
    for (const auto& [key, action] : rules) document["profiles"]["*"]["rules"][key] = action;
    return document.dump();
}

// Written in its stored form because `stored()` takes JSON actions. The preset catalogue has no
// "Next window", so this value is acceptable only where migration replaces it first.
const json nextWindow = json::parse(R"({"preset":{"_0":"Next window"}})");
const json back = json::parse(R"({"preset":{"_0":"Back"}})");

// `setup` and one rule are set so that the comparison covers more than a default configuration; a
// member lost in encoding or decoding makes the two configs differ.
TEST(StoreRead, ReadsAValidCurrentConfiguration) {
    Config config;
    config.setup = true;
    config.profiles.at("*").rules["4/Single click"] = Action::keys({commandGrave});
    auto read = Store::read(bytes(config));
    ASSERT_TRUE(read.ok()) << read.error().description;
    EXPECT_EQ(read.value(), config);
}

// Decoding and validity errors must stay distinguishable: here the description names the missing
// member and `isInvalid` is false. Of the several members absent from this text, `enabled` is the
// one reported.
TEST(StoreRead, PassesDecodingFailuresOnUnchanged) {
    auto read = Store::read("{\"version\":3}");
    ASSERT_FALSE(read.ok());
    EXPECT_FALSE(Store::isInvalid(read.error()));
    EXPECT_EQ(read.error().description, "The member \"enabled\" is missing.");
    EXPECT_FALSE(Store::read("").ok());
}

// The limit is inclusive: 2,000,000 bytes are read and 2,000,001 are refused.
TEST(StoreRead, RefusesMoreThanTwoMillionBytesUnread) {
    // Valid JSON padded with white space to the limit exactly.
    std::string text = bytes(Config{});
    // JSON permits white space after the document, so padding changes the size and not the
    // content. The one space added later is then the sole reason for the refusal.
    text.append(Store::maxBytes - text.size(), ' ');
    ASSERT_EQ(text.size(), 2'000'000u);
    EXPECT_TRUE(Store::read(text).ok());
    text += ' ';
    auto read = Store::read(text);
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(Store::isInvalid(read.error()));
    // Not even looked at: garbage of the same size gives the same refusal.
    auto garbage = Store::read(std::string(Store::maxBytes + 1, '{'));
    ASSERT_FALSE(garbage.ok());
    EXPECT_EQ(garbage.error().description, "Invalid or unsupported Vostrel configuration.");
}

struct VersionCase {
    std::int64_t version;
    bool readable;
};

class StoreVersions : public ::testing::TestWithParam<VersionCase> {};

// No rules are added, so the version number alone decides the outcome. Version 4, the current one,
// is accepted as well as the four older ones.
TEST_P(StoreVersions, MigratesZeroToThreeAndRefusesTheRest) {
    auto read = Store::read(stored(GetParam().version, {}));
    EXPECT_EQ(read.ok(), GetParam().readable) << GetParam().version;
    if (read.ok()) {
        // Reading yields the current version whichever older one was stored, so callers never see
        // an old number in a `Config`.
        EXPECT_EQ(read.value().version, 4);
    } else {
        // An unsupported version counts as a validity failure, not a decoding failure, although
        // the rest of the document is well formed.
        EXPECT_TRUE(Store::isInvalid(read.error()));
    }
}

// The extremes guard against narrowing before the range check: cut to 32 bits, INT64_MIN would
// become 0 and pass as a readable version.
INSTANTIATE_TEST_SUITE_P(Versions, StoreVersions,
                         ::testing::Values(VersionCase{-1, false}, VersionCase{0, true},
                                           VersionCase{1, true}, VersionCase{2, true},
                                           VersionCase{3, true}, VersionCase{4, true},
                                           VersionCase{5, false}, VersionCase{INT64_MIN, false},
                                           VersionCase{INT64_MAX, false}));

// `stored()` writes `enabled` as true by default, so the false seen here comes from the migration.
// The dropped move rule shows that version 0 also goes through the step described for version 1.
TEST(StoreMigration, VersionZeroSwitchesRemappingOff) {
    auto read = Store::read(stored(0, {{"4/Move left", back}}));
    ASSERT_TRUE(read.ok());
    EXPECT_FALSE(read.value().enabled);
    EXPECT_TRUE(read.value().profiles.at("*").rules.empty());
}

// The counterpart of the version 0 case: the stored true must survive, so switching off may not be
// applied to all older versions.
TEST(StoreMigration, LaterVersionsKeepEnabled) {
    for (std::int64_t version : {1, 2, 3}) {
        auto read = Store::read(stored(version, {}));
        ASSERT_TRUE(read.ok());
        EXPECT_TRUE(read.value().enabled) << version;
    }
}

// The rules use buttons 4 and 7 to show that dropping goes by the interaction, whatever the
// button. Comparing the whole map also catches a move rule that was left behind, and the single
// click on button 4 proves that the button's other rules stay.
TEST(StoreMigration, VersionOneDropsTheMoveInteractions) {
    auto read = Store::read(stored(1, {{"4/Move left", back},
                                       {"4/Move right", back},
                                       {"7/Move up", back},
                                       {"4/Move down", back},
                                       {"4/Single click", back}}));
    ASSERT_TRUE(read.ok()) << read.error().description;
    EXPECT_EQ(read.value().profiles.at("*").rules,
              (std::map<std::string, Action>{{"4/Single click", Action::preset("Back")}}));
}

TEST(StoreMigration, VersionTwoKeepsMoveKeysAndIsThenRefused) {
    // Only version 1 drops them; at version 2 they are ordinary keys that break the rules.
    auto read = Store::read(stored(2, {{"4/Move left", back}}));
    ASSERT_FALSE(read.ok());
    // The move key fails the validity rules after decoding, so the whole document is refused
    // rather than the one rule being skipped.
    EXPECT_TRUE(Store::isInvalid(read.error()));
}

TEST(StoreMigration, NextWindowBecomesCommandGraveInEveryProfile) {
    json document = json::parse(stored(2, {{"4/Single click", nextWindow}}));
    // nlohmann::json turns a braced list of pairs that begin with strings into an object, so this
    // builds a profile with `name` and `rules`. The second profile proves that migration goes
    // beyond `*`, and its "Back" rule that other presets are left alone.
    document["profiles"]["com.apple.Safari"] = {
        {"name", "Safari"}, {"rules", {{"3/Long press", nextWindow}, {"3/Single click", back}}}};
    auto read = Store::read(document.dump());
    ASSERT_TRUE(read.ok()) << read.error().description;
    const Action expected = Action::keys({commandGrave});
    EXPECT_EQ(read.value().profiles.at("*").rules.at("4/Single click"), expected);
    EXPECT_EQ(read.value().profiles.at("com.apple.Safari").rules.at("3/Long press"), expected);
    EXPECT_EQ(read.value().profiles.at("com.apple.Safari").rules.at("3/Single click"),
              Action::preset("Back"));
}

// Steps accumulate: a document from version 0 or 1 passes through the version 2 replacement too,
// instead of receiving only the step for its own version.
TEST(StoreMigration, VersionZeroAndOneAlsoReplaceNextWindow) {
    for (std::int64_t version : {0, 1}) {
        auto read = Store::read(stored(version, {{"4/Single click", nextWindow}}));
        ASSERT_TRUE(read.ok()) << version;
        EXPECT_EQ(read.value().profiles.at("*").rules.at("4/Single click"),
                  Action::keys({commandGrave}));
    }
}

// Migration matches the preset name exactly. "next window" is therefore left in place, and the
// catalogue check then refuses the document.
TEST(StoreMigration, NextWindowInOtherCaseIsNotMigratedAndRefused) {
    const json lower = json::parse(R"({"preset":{"_0":"next window"}})");
    auto read = Store::read(stored(2, {{"4/Single click", lower}}));
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(Store::isInvalid(read.error()));
}

TEST(StoreMigration, VersionThreeHasNothingMigrated) {
    // "Next window" is not in the catalogue, so at version 3 it is simply invalid.
    EXPECT_FALSE(Store::read(stored(3, {{"4/Single click", nextWindow}})).ok());
    // The same rule is dropped at version 1, so this holds the migration to its version: at 3 the
    // key reaches validation and fails.
    EXPECT_FALSE(Store::read(stored(3, {{"4/Move left", back}})).ok());
}

TEST(StoreMigration, EveryOlderVersionGainsTheDefaultDistance) {
    // Before version 4 a "distance" member is unknown: neither its value nor its absence
    // counts.
    for (std::int64_t version : {0, 1, 2, 3}) {
        json document = json::parse(stored(version, {{"4/Single click", back}}));
        // For the check below to mean anything, 120 must differ from `Config::defaultDistance`;
        // otherwise an ignored value and an adopted one would look the same.
        document["distance"] = 120;
        auto read = Store::read(document.dump());
        ASSERT_TRUE(read.ok()) << version;
        EXPECT_EQ(read.value().distance, Config::defaultDistance) << version;
        EXPECT_EQ(read.value().version, Config::currentVersion) << version;
        document.erase("distance");
        EXPECT_TRUE(Store::read(document.dump()).ok()) << version;
    }
}

// Covers the click and scroll actions with differing buttons, directions and amounts, next to
// keys, native and disabled actions. An equal config after decoding shows that each kind keeps its
// arguments, and that a second profile does not mix with the global one.
TEST(StoreRead, VersionFourRoundTripsDragsClicksScrollsAndTheDistance) {
    Config config;
    config.setup = true;
    config.distance = 75;
    auto& rules = config.profiles.at("*").rules;
    rules["4/Drag up"] = Action::click(2);
    rules["4/Drag down"] = Action::scroll(Action::Scroll::Direction::down, 3);
    rules["4/Drag left"] = Action::scroll(Action::Scroll::Direction::left, 1);
    rules["4/Drag right"] = Action::keys({commandGrave});
    rules["3/Single click"] = Action::click(0);
    rules["3/Long press"] = Action::scroll(Action::Scroll::Direction::up, 20);
    config.profiles["org.example.app"] = {
        "App", {{"4/Drag up", Action::native()}, {"5/Drag right", Action::disabled()}}};
    // Both layouts must decode to the same config, so indentation can be chosen freely when
    // writing.
    for (JsonLayout layout : {JsonLayout::compact, JsonLayout::indented}) {
        auto text = encode(config, layout);
        ASSERT_TRUE(text.ok());
        auto read = Store::read(text.value());
        ASSERT_TRUE(read.ok()) << read.error().description;
        EXPECT_EQ(read.value(), config);
    }
}

// Wrong values and missing ones are both reported at the member concerned. For
// `{"scroll":{"_0":"up"}}` the expected location is `profiles.*.rules.4/Drag up.scroll._1`, which
// names the absent argument and not the enclosing action.
TEST(StoreRead, BadValuesOfTheNewKindsAreRefusedWithTheirPath) {
    struct Case {
        json action;
        std::string location;
    };
    const std::string at = "profiles.*.rules.4/Drag up.";
    for (const auto& [action, location] : {
             Case{json::parse(R"({"click":{"_0":99}})"), at + "click._0"},
             Case{json::parse(R"({"click":{}})"), at + "click._0"},
             Case{json::parse(R"({"scroll":{"_0":"in","_1":1}})"), at + "scroll._0"},
             Case{json::parse(R"({"scroll":{"_0":"up","_1":-2}})"), at + "scroll._1"},
             Case{json::parse(R"({"scroll":{"_0":"up"}})"), at + "scroll._1"},
         }) {
        // Written at the current version so that no migration touches the action before it is
        // decoded.
        auto read = Store::read(stored(Config::currentVersion, {{"4/Drag up", action}}));
        ASSERT_FALSE(read.ok()) << action;
        // These count as decoding errors; a validity error would carry the fixed message instead
        // of a location that helps to find the bad value.
        EXPECT_FALSE(Store::isInvalid(read.error())) << action;
        EXPECT_EQ(read.error().location, location) << action;
    }
}

TEST(StoreRead, VersionFourWithoutADistanceIsRefusedWithItsPath) {
    json document = json::parse(stored(Config::currentVersion, {}));
    // The encoding always starts out with a distance here, so it has to be taken away. The same
    // omission is accepted for versions 0 to 3, which receive the default.
    document.erase("distance");
    auto read = Store::read(document.dump());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().description, "The member \"distance\" is missing.");
}

// One way to spoil a valid document: `change` edits the parsed JSON in place, and `what` names the
// case in failure messages.
struct RefusalCase {
    const char* what;
    std::function<void(json&)> change;
};

class StoreValidity : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(StoreValidity, RefusesTheWholeConfiguration) {
    // The unchanged document is readable, as the distance test shows for version 3 with the same
    // rule. A refusal can therefore be put down to the one change made next.
    json document = json::parse(stored(3, {{"4/Single click", back}}));
    GetParam().change(document);
    auto read = Store::read(document.dump());
    ASSERT_FALSE(read.ok()) << GetParam().what;
    EXPECT_TRUE(Store::isInvalid(read.error())) << read.error().description;
    EXPECT_EQ(read.error().description, "Invalid or unsupported Vostrel configuration.");
}

INSTANTIATE_TEST_SUITE_P(
    Rules, StoreValidity,
    ::testing::Values(
        RefusalCase{"no global profile",
                    [](json& d) {
                        // The global profile is copied under another name before it is erased, so
                        // the document still has a profile and the refusal is about the missing
                        // `*`.
                        d["profiles"]["com.apple.Safari"] = d["profiles"]["*"];
                        d["profiles"].erase("*");
                    }},
        RefusalCase{"257 profiles",
                    [](json& d) {
                        // 256 additions and the existing `*` make 257, one more than the largest
                        // count accepted further down.
                        for (int i = 0; i < 256; ++i) {
                            d["profiles"]["app." + std::to_string(i)] = {{"name", "A"},
                                                                         {"rules", json::object()}};
                        }
                    }},
        RefusalCase{
            "empty keys action",
            [](json& d) {
                // Builds `{"keys":{"_0":[]}}`. The shape is right, so decoding succeeds and the
                // empty sequence is left for the validity rules to refuse.
                d["profiles"]["*"]["rules"]["3/Single click"] = {{"keys", {{"_0", json::array()}}}};
            }},
        RefusalCase{"sides repeated",
                    [](json& d) {
                        // 4 is acceptable as a side by itself, so the repetition is what gets
                        // refused.
                        d["sides"] = json::array({4, 4});
                    }},
        RefusalCase{"duration too long", [](json& d) { d["duration"] = 2.0000001; }},
        RefusalCase{"non-canonical rule key",
                    [](json& d) { d["profiles"]["*"]["rules"]["03/Single click"] = back; }},
        RefusalCase{"open with a relative path",
                    [](json& d) {
                        d["profiles"]["*"]["rules"]["3/Single click"] = {
                            {"open", {{"_0", "file:relative/x"}}}};
                    }},
        RefusalCase{"bare letter chord", [](json& d) {
                        // Key code 40 with flags 0 is a plain K without a modifier, which would
                        // take over ordinary typing. The chord itself is well formed, so this too
                        // reaches the validity rules.
                        d["profiles"]["*"]["rules"]["3/Single click"] = {
                            {"keys", {{"_0", {{{"code", 40}, {"flags", 0}, {"name", "K"}}}}}}};
                    }}));

TEST(StoreValidity, AcceptsTheLargestAllowedProfileCount) {
    json document = json::parse(stored(3, {}));
    // 255 additions and `*` make 256, the inclusive limit. Together with the 257 case this pins
    // the boundary from both sides.
    for (int i = 0; i < 255; ++i) {
        document["profiles"]["app." + std::to_string(i)] = {{"name", "A"},
                                                            {"rules", json::object()}};
    }
    EXPECT_TRUE(Store::read(document.dump()).ok());
}

// A valid configuration of about 1.6 million bytes: 70 profiles, each with forty rules of
// sixteen-chord sequences.
Config largeConfig() {
    std::vector<Chord> chords;
    // Codes 0 to 15 get the letters A to P as names, which gives sixteen distinct chords, all with
    // the Command flag so that none is a bare letter.
    for (std::uint16_t code = 0; code < 16; ++code) {
        chords.push_back(Chord{code, Chord::command, "⌘" + std::string(1, char('A' + code))});
    }
    Config config;
    for (int i = 0; i < 70; ++i) {
        Profile profile{"Application " + std::to_string(i), {}};
        // Buttons 3 to 12 are ten; with four tap triggers each that makes 40 rules, and over 70
        // profiles 2,800 rules or 44,800 chords.
        for (int button = 3; button < 13; ++button) {
            for (Trigger trigger : tapTriggers) {
                profile.rules[ruleKey(button, trigger)] = Action::keys(chords);
            }
        }
        // These come on top of the default `*` profile, without which the configuration would be
        // refused.
        config.profiles.emplace("org.example.application" + std::to_string(i), profile);
    }
    return config;
}

TEST(StoreRead, ReadsALargeValidConfigurationNearTheLimit) {
    const Config config = largeConfig();
    const std::string text = bytes(config);
    // The two bounds notice a change in the encoding: a text that became much shorter would no
    // longer test a large input, and one over the limit would be refused for its size.
    ASSERT_GT(text.size(), 1'500'000u);
    ASSERT_LE(text.size(), Store::maxBytes);
    auto read = Store::read(text);
    ASSERT_TRUE(read.ok()) << read.error().description;
    EXPECT_EQ(read.value(), config);
}

// The shortest of a few runs, to keep a busy machine out of the comparison.
// The best of several reads of each text, taken in turns so that a busy machine slows both
// alike.
std::pair<std::chrono::steady_clock::duration, std::chrono::steady_clock::duration> readingTimes(
    const std::string& first, const std::string& second) {
    // Starting from the largest duration lets the first run replace it without a special case.
    auto best = std::make_pair(std::chrono::steady_clock::duration::max(),
                               std::chrono::steady_clock::duration::max());
    // A steady clock is needed because adjustments of the system time during a run would distort
    // the difference. The result of the read is discarded, as callers check success separately.
    const auto time = [](const std::string& text) {
        const auto start = std::chrono::steady_clock::now();
        (void)Store::read(text);
        return std::chrono::steady_clock::now() - start;
    };
    for (int run = 0; run < 7; ++run) {
        best.first = std::min(best.first, time(first));
        best.second = std::min(best.second, time(second));
    }
    return best;
}

// Nearly two million bytes of `unit` repeated, each copy numbered by `{}`, inside a document
// that is otherwise valid.
std::string brokenDocument(const std::string& before, const std::string& unit,
                           const std::string& after) {
    std::string text = before;
    // What is left for the copies once both ends are counted. The closing text must be reserved
    // here, or the finished document would pass the limit and be refused unread.
    const std::size_t room = Store::maxBytes - before.size() - after.size();
    for (std::size_t i = 0;; ++i) {
        std::string copy = unit;
        // Replaces just the first `{}` in a unit. In `"{}":{"keys":{},"x":0}` the key is numbered
        // and the empty object after `keys` stays; units without `{}` are repeated as they are.
        if (const auto at = copy.find("{}"); at != std::string::npos) {
            copy.replace(at, 2, std::to_string(i));
        }
        // The extra 1 stands for the comma. With 10 bytes before and 4 after, copying stops before
        // the text would exceed 1,999,996, so the result is at most 2,000,000. Copies grow as
        // their number gains digits, hence a check for each instead of a count worked out
        // beforehand.
        if (text.size() + copy.size() + 1 > before.size() + room) break;
        if (i > 0) text += ',';
        text += copy;
    }
    return text + after;
}

// Ends with a comma so that a `profiles` member can follow directly. Version 3 needs no
// `distance`, so the members here do not add a failure of their own to the flooded part.
const std::string head =
    R"({"version":3,"enabled":true,"setup":false,"dock":true,"sides":[3,4],"duration":0.55,)"
    R"("interval":0.28,)";

struct BrokenCase {
    const char* what;
    std::string text;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// `BrokenCase`. Without it, reports would show the raw bytes of the struct instead of the short
// name.
void PrintTo(const BrokenCase& c, std::ostream* out) {
    *out << c.what;
}

class StoreRefusal : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(StoreRefusal, CostsAboutWhatReadingAValidDocumentCosts) {
    const std::string valid = bytes(largeConfig());
    const std::string& broken = GetParam().text;
    // The lower bound makes sure that the flood really fills the document, the upper one that it
    // gets past the size check. A text over the limit would be refused at once and the timing
    // would prove nothing.
    ASSERT_GT(broken.size(), 1'990'000u);
    ASSERT_LE(broken.size(), Store::maxBytes);
    ASSERT_FALSE(Store::read(broken).ok());
    // Reading a valid document of this size is the measure; refusing may cost a few times
    // that (about three here), never the square of the failures, which would be thousands of
    // times. The bound leaves room for a machine busy with other tests.
    const auto [validTime, brokenTime] = readingTimes(valid, broken);
    // The bound is relative, so it holds on slow and fast machines: if the valid text takes 20 ms,
    // the broken one must take less than 200 ms.
    EXPECT_LT(brokenTime, 10 * validTime)
        << std::chrono::duration<double, std::milli>(brokenTime).count() << " ms against "
        << std::chrono::duration<double, std::milli>(validTime).count() << " ms";
}

// The floods fail at different depths, from top-level members down to chords, and with both
// distinct and repeated keys, since collecting errors or looking for duplicates could turn
// quadratic at any of them.
INSTANTIATE_TEST_SUITE_P(
    Floods, StoreRefusal,
    ::testing::Values(
        BrokenCase{
            "distinct failing rules",
            brokenDocument(head + R"("profiles":{"*":{"name":"A","rules":{)", R"("{}":0)", "}}}}")},
        BrokenCase{
            "one failing rule repeated",
            brokenDocument(head + R"("profiles":{"*":{"name":"A","rules":{)", R"("a":0)", "}}}}")},
        BrokenCase{"distinct failing profiles",
                   brokenDocument(head + R"("profiles":{)", R"("{}":{"name":1})", "}}")},
        BrokenCase{"failing actions",
                   brokenDocument(head + R"("profiles":{"*":{"name":"A","rules":{)",
                                  R"("{}":{"keys":{},"x":0})", "}}}}")},
        BrokenCase{
            "failing chords",
            brokenDocument(
                head + R"("profiles":{"*":{"name":"A","rules":{"4/Single click":{"keys":{"_0":[)",
                R"({"code":-1})", "]}}}}}}")},
        BrokenCase{"repeated failing members",
                   brokenDocument(R"({"profiles":{},)", R"("dock":1,"setup":"{}")", "}")}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in parameter names, and they
        // must be unique within the suite. "failing chords" becomes "failing_chords".
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// Loading at start.

TEST(StoreLoad, NothingStoredGivesDefaultsAndWritesNothing) {
    // With no `settings` entry there is nothing to back up, and the defaults are not saved until
    // something else causes a save.
    FakePreferences preferences;
    EXPECT_EQ(Store::load(preferences).config, Config{});
    EXPECT_TRUE(preferences.writes.empty());
}

TEST(StoreLoad, ValidCurrentConfigurationLoadsUnchangedWithoutBackups) {
    Config config;
    config.setup = true;
    config.dock = false;
    FakePreferences preferences;
    preferences.values["settings"] = bytes(config);
    const auto loaded = Store::load(preferences);
    EXPECT_EQ(loaded.config, config);
    EXPECT_EQ(loaded.notice, "");
    EXPECT_TRUE(preferences.writes.empty());
    // One key means that neither backup was made: they are for entries that are unusable or need
    // migration.
    EXPECT_EQ(preferences.values.size(), 1u);
}

TEST(StoreLoad, AnEntryThatCannotBeReadGivesDefaultsANoticeAndNoWrites) {
    FakePreferences preferences;
    preferences.values["settings"] = bytes(Config{});
    // The entry exists and holds valid bytes, but reading it fails. The store cannot tell whether
    // the settings are good, so it must not write over them or report them as unusable.
    preferences.unreadable.insert("settings");
    const auto loaded = Store::load(preferences);
    EXPECT_EQ(loaded.config, Config{});
    EXPECT_EQ(loaded.notice, "Cannot read settings: Permission denied.");
    EXPECT_TRUE(preferences.writes.empty());
}

TEST(StoreLoad, ReadsNoFurtherThanTheSizeRuleNeeds) {
    FakePreferences preferences;
    preferences.values["settings"] = std::string(3 * Store::maxBytes, ' ');
    EXPECT_EQ(Store::load(preferences).config, Config{});
    // Kept aside whole, without being read.
    EXPECT_EQ(preferences.values.at("unreadableBackup").size(), 3 * Store::maxBytes);
    // Fetching stops one byte past the limit: 2,000,001 bytes are enough to know that an entry of
    // 6,000,000 is too large.
    EXPECT_EQ(Store::stored(preferences).value()->size(), Store::maxBytes + 1);
}

// How an unusable entry is put aside when the whole of it cannot be kept, and what the user
// is told then.
TEST(StoreLoad, WhatCannotBeKeptWholeIsSaid) {
    // `keepRefused` makes the fake refuse to keep the entry whole, and `refusedKey` names a key
    // that cannot be written. `kept` is the expected size of the backup.
    struct Case {
        const char* what;
        std::size_t size;
        bool keepRefused;
        std::optional<std::string> refusedKey;
        std::size_t kept;  // 0: nothing under "unreadableBackup"
        std::string notice;
    };
    const std::size_t large = 3 * Store::maxBytes;
    // The notice points to where the user can still find the data: the backup if at least the
    // first part was kept, otherwise the original `settings` entry.
    const Case cases[] = {
        {"large, no second name", large, true, std::nullopt, Store::maxBytes + 1,
         "The stored settings could not be used, so Vostrel starts fresh; their first "
         "2,000,001 bytes are kept in /prefs/unreadableBackup."},
        {"large, nothing written", large, true, "unreadableBackup", 0,
         "The stored settings in /prefs/settings could not be used or kept aside, so Vostrel "
         "starts fresh."},
        {"small, nothing written", 10, false, "unreadableBackup", 0,
         "The stored settings in /prefs/settings could not be used or kept aside, so Vostrel "
         "starts fresh."},
    };
    for (const Case& c : cases) {
        FakePreferences preferences;
        preferences.values["settings"] = std::string(c.size, '{');
        preferences.keepRefused = c.keepRefused;
        preferences.refusedKey = c.refusedKey;
        const auto loaded = Store::load(preferences);
        EXPECT_EQ(loaded.config, Config{}) << c.what;
        EXPECT_EQ(loaded.notice, c.notice) << c.what;
        // A missing backup counts as size 0, so that one comparison serves all cases; `at` would
        // throw for the absent key.
        EXPECT_EQ(preferences.values.contains("unreadableBackup")
                      ? preferences.values.at("unreadableBackup").size()
                      : 0,
                  c.kept)
            << c.what;
        // Whatever happens to the backup, the original entry keeps its full length.
        EXPECT_EQ(preferences.values.at("settings").size(), c.size) << c.what;
    }
}

struct UnreadableCase {
    const char* what;
    std::string bytes;
};

// A valid entry cut off half way, as a full disk or a crash leaves it.
std::string cutShort() {
    Config config;
    config.setup = true;
    // Half of the encoded text leaves the outer object unclosed, so parsing must fail even though
    // everything before the cut is correct.
    const std::string whole = bytes(config);
    return whole.substr(0, whole.size() / 2);
}

// A valid entry with one raw NUL byte among its members.
std::string withNul() {
    std::string text = bytes(Config{});
    // The search finds the comma before `profiles`, and the 1 added puts the NUL between that
    // comma and the opening quote, outside any string. The form of `insert` with a count is used
    // because a C string would end at the NUL.
    text.insert(text.find(",\"profiles\"") + 1, 1, '\0');
    return text;
}

std::string withProfiles(int count) {
    json document = json::parse(bytes(Config{}));
    // These are added to the `*` profile, so 2,048 gives 2,049 in total. The text stays far below
    // the size limit, so the number of profiles is the reason for refusing it.
    for (int i = 0; i < count; ++i)
        document["profiles"]["app.number" + std::to_string(i)] = {{"name", "App"},
                                                                  {"rules", json::object()}};
    return document.dump();
}

class StoreLoadUnreadable : public ::testing::TestWithParam<UnreadableCase> {};

TEST_P(StoreLoadUnreadable, KeepsTheBytesAsideAndStartsFromDefaults) {
    FakePreferences preferences;
    preferences.values["settings"] = GetParam().bytes;
    const auto loaded = Store::load(preferences);
    EXPECT_EQ(loaded.config, Config{}) << GetParam().what;
    // The user learns that the settings were not used, where they are, and that Vostrel
    // starts fresh.
    EXPECT_EQ(loaded.notice,
              "The stored settings could not be used, so Vostrel starts fresh; they are kept "
              "in /prefs/unreadableBackup.");
    // The comparison is byte for byte, so NUL bytes, invalid UTF-8 and entries over the size limit
    // must all come through unaltered.
    EXPECT_EQ(preferences.values.at("unreadableBackup"), GetParam().bytes);
    // The stored entry itself is left for the next save to replace.
    EXPECT_EQ(preferences.values.at("settings"), GetParam().bytes);
    // That key is for entries that migrate successfully. Even the version 1 case that fails its
    // rules after migration goes to `unreadableBackup`.
    EXPECT_FALSE(preferences.values.contains("preMigrationBackup"));
}

// The explicit length 11 keeps the NUL and the byte after it, which a plain C string would lose:
// nine characters of text and two bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreLoadUnreadable,
    ::testing::Values(UnreadableCase{"not JSON", std::string("not json \x00\xFF", 11)},
                      UnreadableCase{"empty bytes", ""},
                      UnreadableCase{"missing member", R"({"version":3})"},
                      UnreadableCase{"version 5", stored(5, {})},
                      UnreadableCase{"invalid after migration",
                                     stored(1, {{"0/Single click", back}})},
                      UnreadableCase{"too large", std::string(Store::maxBytes + 1, ' ')},
                      UnreadableCase{"far too large", std::string(3 * Store::maxBytes, '{')},
                      UnreadableCase{"cut short", cutShort()},
                      UnreadableCase{"a NUL among the members", withNul()},
                      UnreadableCase{"zeros, as a crash leaves", std::string(4096, '\0')},
                      UnreadableCase{"2,048 profiles", withProfiles(2048)}));

TEST(StoreLoad, OlderVersionIsBackedUpAndRewritten) {
    // One rule that migration drops and one that it keeps, so the backup and the rewritten entry
    // must differ.
    const std::string old = stored(1, {{"4/Move left", back}, {"4/Single click", back}});
    FakePreferences preferences;
    preferences.values["settings"] = old;

    const Config loaded = Store::load(preferences).config;
    EXPECT_EQ(loaded.version, 4);
    EXPECT_EQ(loaded.profiles.at("*").rules,
              (std::map<std::string, Action>{{"4/Single click", Action::preset("Back")}}));
    EXPECT_EQ(preferences.values.at("preMigrationBackup"), old);
    EXPECT_FALSE(preferences.values.contains("unreadableBackup"));
    // The new entry is read back through the normal path, which proves that a later start accepts
    // it and gets the configuration that this load returned.
    auto rewritten = Store::read(preferences.values.at("settings"));
    ASSERT_TRUE(rewritten.ok());
    EXPECT_EQ(rewritten.value(), loaded);
    // The backup is safe before the entry is replaced.
    EXPECT_EQ(preferences.writes, (std::vector<std::string>{"preMigrationBackup", "settings"}));
    // At least one flush is required, because the backup protects nothing while it is still
    // waiting to be written out.
    EXPECT_GE(preferences.flushes, 1);
}

TEST(StoreLoad, VersionZeroLoadsSwitchedOff) {
    FakePreferences preferences;
    preferences.values["settings"] = stored(0, {}, true);
    // The document is stored with `enabled` true, so this shows that the version 0 step also
    // applies when loading and not just in `read`.
    EXPECT_FALSE(Store::load(preferences).config.enabled);
    EXPECT_TRUE(preferences.values.contains("preMigrationBackup"));
}

// Without a backup the original must not be replaced, or the old settings would be lost for good.
// The migrated configuration is still used for this session, and since the entry stays at version
// 2, the next load migrates it again.
TEST(StoreLoad, StoredBytesStayWhenTheirBackupCannotBeWritten) {
    const std::string old = stored(2, {{"4/Single click", nextWindow}});
    FakePreferences preferences;
    preferences.values["settings"] = old;
    preferences.refusedKey = "preMigrationBackup";
    const Config loaded = Store::load(preferences).config;
    EXPECT_EQ(loaded.profiles.at("*").rules.at("4/Single click"), Action::keys({commandGrave}));
    EXPECT_EQ(preferences.values.at("settings"), old);
}

TEST(StoreLoad, WorksOverTheFilePreferences) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "store-load-prefs";
    // Clears what an earlier run may have left: a failed ASSERT returns before the clean-up at the
    // end, and old files would then disturb this run.
    std::filesystem::remove_all(folder);
    FilePreferences preferences(folder);
    const std::string old = stored(2, {{"4/Single click", nextWindow}});
    ASSERT_TRUE(preferences.set("settings", old).ok());

    const Config loaded = Store::load(preferences).config;
    EXPECT_EQ(loaded.version, 4);

    // A second object on the same folder has none of the first one's state in memory, so what it
    // finds must have reached the files.
    FilePreferences other(folder);
    other.refresh();
    // The size argument is an upper limit on what is fetched; one byte over the maximum is ample
    // for this short text, which must match the old one exactly.
    EXPECT_EQ(other.data("preMigrationBackup", Store::maxBytes + 1).value(), old);
    auto reread = Store::read(Store::stored(other).value().value_or(""));
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(reread.value(), loaded);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace vostrel
